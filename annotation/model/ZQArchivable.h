#pragma once
// Base of every model object that writes itself to a keyed coder and reads itself back:
// graphics, pages and documents. Objects are made in two phases (A.1): a constructor that
// leaves every field zero or none, then an initialiser (initWithFrame, initWithCoder, ...)
// that may run overriding setters. Objects are always held by std::shared_ptr.
#include <memory>
#include <string>

namespace quillray {

class KeyedEncoder;
class KeyedDecoder;

class ZQArchivable : public std::enable_shared_from_this<ZQArchivable> {
public:
    virtual ~ZQArchivable() = default;

    // Class id written into archives ("graphic", "canvas", "pen_graphic", ...).
    virtual std::string xmlClassName() const = 0;
    // Element name of the object as a member of an archived array ("zqi_graphic", ...).
    virtual std::string xmlNodeName() const = 0;

    virtual void encodeWithCoder(KeyedEncoder& coder) const = 0;
    // Second phase of decoding, called once on a freshly constructed object.
    virtual void initWithCoder(KeyedDecoder& coder) = 0;

protected:
    ZQArchivable() = default;
    ZQArchivable(const ZQArchivable&) = delete;
    ZQArchivable& operator=(const ZQArchivable&) = delete;
};

} // namespace quillray

#pragma once
// Class-id factory registry: maps an archive class id ("graphic", "pen_graphic", "canvas", ...)
// to a factory making a fresh, not yet initialised object of that class. The archive reader
// makes objects through it, and copying uses it to make a new instance of the receiver's own
// class. ZQGraphic, ZQCanvas and ZQDocument are registered from the start; every subclass
// registers itself with a ZQClassRegistration object in its own source file.
#include "annotation/model/ZQArchivable.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillray {

class ZQClassRegistry {
public:
    using Factory = std::function<std::shared_ptr<ZQArchivable>()>;

    static ZQClassRegistry& shared();

    // A later registration of the same id replaces the earlier one.
    void registerClass(const std::string& classId, Factory factory);
    bool isRegistered(const std::string& classId) const;
    std::vector<std::string> classIds() const;

    // A new object in its constructed (all zero) state, or nullptr for an unknown id.
    std::shared_ptr<ZQArchivable> make(const std::string& classId) const;
    // make() followed by initWithCoder(); nullptr for an unknown id.
    std::shared_ptr<ZQArchivable> decode(const std::string& classId, KeyedDecoder& coder) const;

private:
    ZQClassRegistry();
    mutable std::mutex mutex_;
    std::map<std::string, Factory> factories_;
};

// Registers T under a class id while the program starts:
//     static const quillray::ZQClassRegistration<ZQPenGraphic> registration("pen_graphic");
template <class T>
class ZQClassRegistration {
public:
    explicit ZQClassRegistration(const std::string& classId)
    {
        ZQClassRegistry::shared().registerClass(classId, [] { return std::make_shared<T>(); });
    }
};

} // namespace quillray

#pragma once
// Fixtures of the drawing-model tests: a page with an undo manager and the program's own
// resources, and a keyed coder that keeps values in memory (the last value of a key wins, as
// in the archive).
#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QTextDocument>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <variant>

namespace modeltest {

class TestPage {
public:
    TestPage()
        : bundle_(PROJECT_SOURCE_ROOT "/annotation/resources", temp_.path()), useBundle_(bundle_)
    {
        page = quillray::ZQCanvas::create(platform::Size{1000, 1000});
        page->setUndoManager(undo);
    }

    // A graphic of class T placed on the page; its insertion is not left on the undo stack.
    template <class T>
    std::shared_ptr<T> add(const platform::Rect& frame, float strokeWidth = 0)
    {
        auto g = quillray::ZQGraphic::create<T>(frame);
        g->setStrokeWidth(strokeWidth);
        page->contentGraphic()->addSubgraphic(g);
        settle();
        return g;
    }
    // Ends the event: the open automatic undo group closes.
    void endEvent() { undo->runLoopWillBlock(); }
    // Ends the event and forgets every step so far.
    void settle()
    {
        endEvent();
        undo->removeAllActions();
    }

    std::shared_ptr<platform::UndoManager> undo = std::make_shared<platform::UndoManager>();
    std::shared_ptr<quillray::ZQCanvas> page;

private:
    testsupport::TempDir temp_;
    platform::Bundle bundle_;
    platform::Services::Override<platform::Bundle> useBundle_;
};

// Keyed values in memory; objects are kept as nested coders with their class id.
class MemoryCoder : public quillray::KeyedEncoder, public quillray::KeyedDecoder {
public:
    struct Object {
        std::string classId;
        std::shared_ptr<MemoryCoder> coder;
    };
    using Value = std::variant<std::string, int, float, double, bool, platform::Color, QImage,
                               QByteArray, platform::BezierPath, Object, std::vector<Object>>;

    std::map<std::string, Value, std::less<>> values;
    // Rich texts (copies), beside the other values.
    std::map<std::string, std::shared_ptr<QTextDocument>, std::less<>> richTexts;

    static Object encode(const quillray::ZQArchivable& object)
    {
        auto coder = std::make_shared<MemoryCoder>();
        object.encodeWithCoder(*coder);
        return Object{object.xmlClassName(), coder};
    }
    static std::shared_ptr<quillray::ZQArchivable> decode(const Object& object)
    {
        return quillray::ZQClassRegistry::shared().decode(object.classId, *object.coder);
    }

    // Writing.
    void encodeObject(const quillray::ZQArchivable* object, std::string_view key) override
    {
        if (object)
            values[std::string(key)] = encode(*object);
    }
    void encodeObjectArray(const std::vector<const quillray::ZQArchivable*>& objects,
                           std::string_view key) override
    {
        std::vector<Object> list;
        for (const auto* o : objects)
            list.push_back(encode(*o));
        values[std::string(key)] = list;
    }
    void encodeString(const std::optional<std::string>& v, std::string_view key) override
    {
        if (v)
            values[std::string(key)] = *v;
    }
    void encodeInt(int v, std::string_view key) override { values[std::string(key)] = v; }
    void encodeFloat(float v, std::string_view key) override { values[std::string(key)] = v; }
    void encodeDouble(double v, std::string_view key) override { values[std::string(key)] = v; }
    void encodeBool(bool v, std::string_view key) override { values[std::string(key)] = v; }
    void encodeNumber(double v, std::string_view key) override { values[std::string(key)] = v; }
    void encodeColor(const std::optional<platform::Color>& v, std::string_view key) override
    {
        if (v)
            values[std::string(key)] = *v;
    }
    void encodeImage(const QImage& v, std::string_view key) override
    {
        if (!v.isNull())
            values[std::string(key)] = v;
    }
    void encodeData(const QByteArray& v, std::string_view key) override
    {
        values[std::string(key)] = v;
    }
    void encodePath(const platform::BezierPath& v, std::string_view key) override
    {
        values[std::string(key)] = v;
    }
    void encodeRichText(const QTextDocument* v, std::string_view key) override
    {
        if (v)
            richTexts[std::string(key)] = std::shared_ptr<QTextDocument>(v->clone());
    }

    // Reading.
    template <class T>
    const T* get(std::string_view key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? nullptr : std::get_if<T>(&it->second);
    }
    bool containsValueForKey(std::string_view key) const override
    {
        return values.find(key) != values.end() || richTexts.find(key) != richTexts.end();
    }
    std::shared_ptr<quillray::ZQArchivable> decodeObject(std::string_view key) override
    {
        const auto* o = get<Object>(key);
        return o ? decode(*o) : nullptr;
    }
    std::vector<std::shared_ptr<quillray::ZQArchivable>> decodeObjectArray(std::string_view key) override
    {
        std::vector<std::shared_ptr<quillray::ZQArchivable>> list;
        if (const auto* objects = get<std::vector<Object>>(key))
            for (const auto& o : *objects)
                list.push_back(decode(o));
        return list;
    }
    std::optional<std::string> decodeString(std::string_view key) override
    {
        const auto* v = get<std::string>(key);
        return v ? std::optional<std::string>(*v) : std::nullopt;
    }
    int decodeInt(std::string_view key) override
    {
        const auto* v = get<int>(key);
        return v ? *v : 0;
    }
    float decodeFloat(std::string_view key) override
    {
        if (const auto* number = get<double>(key)) // a number reads as a float too
            return static_cast<float>(*number);
        const auto* v = get<float>(key);
        return v ? *v : 0.0f;
    }
    double decodeDouble(std::string_view key) override
    {
        const auto* v = get<double>(key);
        return v ? *v : 0.0;
    }
    bool decodeBool(std::string_view key) override
    {
        const auto* v = get<bool>(key);
        return v && *v;
    }
    std::optional<platform::Color> decodeColor(std::string_view key) override
    {
        const auto* v = get<platform::Color>(key);
        return v ? std::optional<platform::Color>(*v) : std::nullopt;
    }
    QImage decodeImage(std::string_view key) override
    {
        const auto* v = get<QImage>(key);
        return v ? *v : QImage();
    }
    std::optional<QByteArray> decodeData(std::string_view key) override
    {
        const auto* v = get<QByteArray>(key);
        return v ? std::optional<QByteArray>(*v) : std::nullopt;
    }
    std::optional<platform::BezierPath> decodePath(std::string_view key) override
    {
        const auto* v = get<platform::BezierPath>(key);
        return v ? std::optional<platform::BezierPath>(*v) : std::nullopt;
    }
    std::shared_ptr<QTextDocument> decodeRichText(std::string_view key) override
    {
        const auto it = richTexts.find(key);
        return it == richTexts.end() ? nullptr : std::shared_ptr<QTextDocument>(it->second->clone());
    }
};

// Writes a graphic and reads it back as a new object of the class it names.
template <class T>
std::shared_ptr<T> roundTrip(const quillray::ZQGraphic& graphic)
{
    return std::dynamic_pointer_cast<T>(MemoryCoder::decode(MemoryCoder::encode(graphic)));
}

inline void expectRectNear(const platform::Rect& actual, const platform::Rect& expected,
                           float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

inline void expectPointNear(platform::Point actual, platform::Point expected,
                            float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace modeltest

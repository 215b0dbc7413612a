#pragma once
// Shared fixtures of the model-core tests: an in-memory keyed coder that records the order of
// its keys, a page with an undo manager and the program's resources, and a notification
// recorder.
#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QTextDocument>

#include "tests/support/TestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace coretest {

// One archived object: its class id and its keyed values, in the order they were written.
struct MemoryArchive {
    struct Object;
    using ObjectPtr = std::shared_ptr<Object>;
    // A member of an array: an object, or a plain value such as a string.
    using Member = std::variant<ObjectPtr, std::string>;
    using Value = std::variant<std::string, int, float, double, bool, platform::Color, QImage,
                               QByteArray, platform::BezierPath, ObjectPtr, std::vector<Member>>;
    struct Object {
        std::string classId;
        std::vector<std::string> keyOrder;
        std::map<std::string, Value, std::less<>> values;
        // Rich texts (copies), beside the other values.
        std::map<std::string, std::shared_ptr<QTextDocument>, std::less<>> richTexts;
    };
};

class MemoryEncoder final : public quillray::KeyedEncoder {
public:
    explicit MemoryEncoder(MemoryArchive::Object& into) : object_(into) {}

    static MemoryArchive::ObjectPtr archive(const quillray::ZQArchivable& root)
    {
        auto object = std::make_shared<MemoryArchive::Object>();
        object->classId = root.xmlClassName();
        MemoryEncoder coder(*object);
        root.encodeWithCoder(coder);
        return object;
    }

    void encodeObject(const quillray::ZQArchivable* object, std::string_view key) override
    {
        if (object)
            put(key, archive(*object));
    }
    void encodeObjectArray(const std::vector<const quillray::ZQArchivable*>& objects,
                           std::string_view key) override
    {
        std::vector<MemoryArchive::Member> members;
        for (const auto* o : objects)
            members.emplace_back(archive(*o));
        put(key, members);
    }
    void encodeString(const std::optional<std::string>& v, std::string_view key) override
    {
        if (v)
            put(key, *v);
    }
    void encodeInt(int v, std::string_view key) override { put(key, v); }
    void encodeFloat(float v, std::string_view key) override { put(key, v); }
    void encodeDouble(double v, std::string_view key) override { put(key, v); }
    void encodeBool(bool v, std::string_view key) override { put(key, v); }
    void encodeNumber(double v, std::string_view key) override { put(key, v); }
    void encodeColor(const std::optional<platform::Color>& v, std::string_view key) override
    {
        if (v)
            put(key, *v);
    }
    void encodeImage(const QImage& v, std::string_view key) override
    {
        if (!v.isNull())
            put(key, v);
    }
    void encodeData(const QByteArray& v, std::string_view key) override { put(key, v); }
    void encodePath(const platform::BezierPath& v, std::string_view key) override { put(key, v); }
    void encodeRichText(const QTextDocument* v, std::string_view key) override
    {
        if (!v)
            return;
        object_.keyOrder.emplace_back(key);
        object_.richTexts[std::string(key)] = std::shared_ptr<QTextDocument>(v->clone());
    }

private:
    void put(std::string_view key, MemoryArchive::Value value)
    {
        object_.keyOrder.emplace_back(key);
        object_.values[std::string(key)] = std::move(value);
    }
    MemoryArchive::Object& object_;
};

class MemoryDecoder final : public quillray::KeyedDecoder {
public:
    explicit MemoryDecoder(const MemoryArchive::Object& from) : object_(from) {}

    static std::shared_ptr<quillray::ZQArchivable> unarchive(const MemoryArchive::Object& object)
    {
        MemoryDecoder coder(object);
        return quillray::ZQClassRegistry::shared().decode(object.classId, coder);
    }
    template <class T>
    static std::shared_ptr<T> unarchiveAs(const MemoryArchive::Object& object)
    {
        return std::dynamic_pointer_cast<T>(unarchive(object));
    }

    bool containsValueForKey(std::string_view key) const override
    {
        return object_.values.find(key) != object_.values.end()
            || object_.richTexts.find(key) != object_.richTexts.end();
    }
    std::shared_ptr<quillray::ZQArchivable> decodeObject(std::string_view key) override
    {
        if (auto* o = get<MemoryArchive::ObjectPtr>(key))
            return unarchive(**o);
        return nullptr;
    }
    std::vector<std::shared_ptr<quillray::ZQArchivable>> decodeObjectArray(std::string_view key) override
    {
        std::vector<std::shared_ptr<quillray::ZQArchivable>> result;
        if (auto* members = get<std::vector<MemoryArchive::Member>>(key))
            for (const auto& m : *members)
                result.push_back(std::holds_alternative<MemoryArchive::ObjectPtr>(m)
                                     ? unarchive(*std::get<MemoryArchive::ObjectPtr>(m))
                                     : nullptr);
        return result;
    }
    std::optional<std::string> decodeString(std::string_view key) override
    {
        if (auto* v = get<std::string>(key))
            return *v;
        return std::nullopt;
    }
    int decodeInt(std::string_view key) override { return value<int>(key); }
    // A number written as a double reads as a float too, as the archive reads it.
    float decodeFloat(std::string_view key) override
    {
        if (const double* number = get<double>(key))
            return static_cast<float>(*number);
        return value<float>(key);
    }
    double decodeDouble(std::string_view key) override { return value<double>(key); }
    bool decodeBool(std::string_view key) override { return value<bool>(key); }
    std::optional<platform::Color> decodeColor(std::string_view key) override
    {
        if (auto* v = get<platform::Color>(key))
            return *v;
        return std::nullopt;
    }
    QImage decodeImage(std::string_view key) override { return value<QImage>(key); }
    std::optional<QByteArray> decodeData(std::string_view key) override
    {
        if (auto* v = get<QByteArray>(key))
            return *v;
        return std::nullopt;
    }
    std::optional<platform::BezierPath> decodePath(std::string_view key) override
    {
        if (auto* v = get<platform::BezierPath>(key))
            return *v;
        return std::nullopt;
    }
    std::shared_ptr<QTextDocument> decodeRichText(std::string_view key) override
    {
        const auto it = object_.richTexts.find(key);
        return it == object_.richTexts.end() ? nullptr : std::shared_ptr<QTextDocument>(it->second->clone());
    }

private:
    template <class T>
    const T* get(std::string_view key) const
    {
        auto it = object_.values.find(key);
        return it == object_.values.end() ? nullptr : std::get_if<T>(&it->second);
    }
    template <class T>
    T value(std::string_view key) const
    {
        const T* v = get<T>(key);
        return v ? *v : T{};
    }
    const MemoryArchive::Object& object_;
};

// A page of 1000 x 1000 with its own undo manager, over the program's own resources.
class PageFixture {
public:
    PageFixture()
        : bundle_(PROJECT_SOURCE_ROOT "/annotation/resources", temp_.path()), useBundle_(bundle_)
    {
        page = quillray::ZQCanvas::create(platform::Size{1000, 1000});
        page->setUndoManager(undo);
    }

    quillray::ZQGraphic& root() const { return *page->contentGraphic(); }

    // A plain graphic placed on the page, its insertion forgotten.
    std::shared_ptr<quillray::ZQGraphic> add(const platform::Rect& frame, quillray::ZQGraphic* parent = nullptr)
    {
        auto g = quillray::ZQGraphic::create(frame);
        (parent ? parent : &root())->addSubgraphic(g);
        settle();
        return g;
    }
    void endEvent() { undo->runLoopWillBlock(); }
    void settle()
    {
        endEvent();
        undo->removeAllActions();
    }

    testsupport::TempDir temp_;
    std::shared_ptr<platform::UndoManager> undo = std::make_shared<platform::UndoManager>();
    std::shared_ptr<quillray::ZQCanvas> page;

private:
    platform::Bundle bundle_;
    platform::Services::Override<platform::Bundle> useBundle_;
};

// Records every notification of the default centre (names in order, with the user info).
class NotificationLog {
public:
    NotificationLog()
        : token_(platform::Services::get<platform::NotificationCenter>().addObserver(
              "", nullptr, [this](const platform::Notification& n) { seen.push_back(n); }))
    {
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto& n : seen)
            result.push_back(n.name);
        return result;
    }
    std::vector<std::string> namesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> result;
        for (const auto& n : seen)
            if (n.name.rfind(prefix, 0) == 0)
                result.push_back(n.name);
        return result;
    }
    void clear() { seen.clear(); }

    std::vector<platform::Notification> seen;

private:
    platform::NotificationCenter::Token token_;
};

} // namespace coretest

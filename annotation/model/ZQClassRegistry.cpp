#include "annotation/model/ZQClassRegistry.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocument.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQGraphicSubclasses.h"

namespace quillray {

ZQClassRegistry& ZQClassRegistry::shared()
{
    // The model is a static library: a subclass that only archives name (the fixed-outline
    // shapes) would never have its own registration linked in, so the shared registry names
    // every graphic subclass itself.
    static ZQClassRegistry& registry = []() -> ZQClassRegistry& {
        static ZQClassRegistry instance;
        ZQRegisterGraphicSubclasses(instance);
        return instance;
    }();
    return registry;
}

ZQClassRegistry::ZQClassRegistry()
{
    // The core classes live in the same library as the registry; registering them here keeps
    // them known even when no other code of theirs is linked in.
    factories_["graphic"] = [] { return std::make_shared<ZQGraphic>(); };
    factories_["canvas"] = [] { return std::make_shared<ZQCanvas>(); };
    factories_["document"] = [] { return std::make_shared<ZQDocument>(); };
}

void ZQClassRegistry::registerClass(const std::string& classId, Factory factory)
{
    std::lock_guard lock(mutex_);
    factories_[classId] = std::move(factory);
}

bool ZQClassRegistry::isRegistered(const std::string& classId) const
{
    std::lock_guard lock(mutex_);
    return factories_.count(classId) != 0;
}

std::vector<std::string> ZQClassRegistry::classIds() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> ids;
    for (const auto& [id, factory] : factories_)
        ids.push_back(id);
    return ids;
}

std::shared_ptr<ZQArchivable> ZQClassRegistry::make(const std::string& classId) const
{
    Factory factory;
    {
        std::lock_guard lock(mutex_);
        auto it = factories_.find(classId);
        if (it == factories_.end())
            return nullptr;
        factory = it->second;
    }
    return factory();
}

std::shared_ptr<ZQArchivable> ZQClassRegistry::decode(const std::string& classId,
                                                      KeyedDecoder& coder) const
{
    std::shared_ptr<ZQArchivable> object = make(classId);
    if (object)
        object->initWithCoder(coder);
    return object;
}

} // namespace quillray

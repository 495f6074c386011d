/*
 * Serves the plug-in's classes to the host from a table that registerClass fills before the
 * factory is handed out. The three class-info queries share findEntry for bounds checks. They
 * differ only in how much of the stored PClassInfo2 they hand back: the first-version fields, the
 * whole record, or a wide-character copy. createInstance finds a class by its id, builds it with
 * the stored create function and asks the new object for the interface the host wants. An atomic
 * reference count, starting at one, deletes the factory on its last release.
 */
#include "PluginFactory.h"

#include "Guarded.h"

#include "pluginterfaces/base/smartpointer.h"

#include <cstring>

namespace Steinberg
{
using MyCompany::VstPlugin::guarded;

PluginFactory::PluginFactory (const PFactoryInfo& info) : factoryInfo (info) {}

PluginFactory::~PluginFactory() = default;

void PluginFactory::registerClass (const PClassInfo2& info, CreateFunction create)
{
    classes.push_back ({ info, create });
}

const PluginFactory::Entry* PluginFactory::findEntry (int32 index) const
{
    // Any index outside 0 to size-1, negatives included, gives nullptr, which each caller turns
    // into kInvalidArgument. The returned pointer stays valid because the table does not change
    // after registration.
    if (index < 0 || index >= static_cast<int32> (classes.size()))
        return nullptr;
    return &classes[static_cast<size_t> (index)];
}

tresult PLUGIN_API PluginFactory::getFactoryInfo (PFactoryInfo* info)
{
    return guarded ([&]() -> tresult
    {
        if (info == nullptr)
            return kInvalidArgument;
        *info = factoryInfo;
        return kResultOk;
    });
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return static_cast<int32> (classes.size());
}

tresult PLUGIN_API PluginFactory::getClassInfo (int32 index, PClassInfo* info)
{
    return guarded ([&]() -> tresult
    {
        // Copies only the four fields the first factory version knows out of the stored
        // PClassInfo2.
        const auto* entry = findEntry (index);
        if (entry == nullptr || info == nullptr)
            return kInvalidArgument;

        *info = PClassInfo (entry->info.cid, entry->info.cardinality, entry->info.category, entry->info.name);
        return kResultOk;
    });
}

tresult PLUGIN_API PluginFactory::getClassInfo2 (int32 index, PClassInfo2* info)
{
    return guarded ([&]() -> tresult
    {
        const auto* entry = findEntry (index);
        if (entry == nullptr || info == nullptr)
            return kInvalidArgument;

        *info = entry->info;
        return kResultOk;
    });
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode (int32 index, PClassInfoW* info)
{
    return guarded ([&]() -> tresult
    {
        const auto* entry = findEntry (index);
        if (entry == nullptr || info == nullptr)
            return kInvalidArgument;

        // The wide-character record is converted from the stored ASCII one on every call; nothing
        // wide is kept in the table.
        info->fromAscii (entry->info);
        return kResultOk;
    });
}

// The host context is not stored or used, and the call always succeeds.
tresult PLUGIN_API PluginFactory::setHostContext (FUnknown*)
{
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance (FIDString cid, FIDString iid, void** obj)
{
    // obj is cleared before anything else, so an unknown class, a failed create or a refused
    // interface leaves the host holding null.
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;

    // The create functions run constructors that allocate and log: whatever
    // they throw ends here, and the host gets an error code and no object.
    return guarded ([&]() -> tresult
    {
        if (cid == nullptr || iid == nullptr)
            return kInvalidArgument;

        for (const auto& entry : classes)
        {
            // Class ids are compared as raw TUID bytes. The first matching entry wins, so a second
            // registration of the same id is never reached.
            if (std::memcmp (entry.info.cid, cid, sizeof (TUID)) != 0)
                continue;

            // The create function hands over one reference; queryInterface adds
            // the caller's, and ours goes with this pointer whatever the answer.
            const auto instance = owned (entry.create (nullptr));
            if (instance == nullptr)
                return kOutOfMemory;

            // Any answer other than kResultOk becomes kNoInterface. In that case no reference was
            // added, and owned gives up the create function's reference when it goes out of scope.
            return instance->queryInterface (iid, obj) == kResultOk ? kResultOk : kNoInterface;
        }

        // No registered class has this id.
        return kNoInterface;
    });
}

tresult PLUGIN_API PluginFactory::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    // Each factory version and FUnknown get the same IPluginFactory3 pointer, which serves for all
    // four because each version derives from the one before.
    if (FUnknownPrivate::iidEqual (iid, IPluginFactory3::iid)
        || FUnknownPrivate::iidEqual (iid, IPluginFactory2::iid)
        || FUnknownPrivate::iidEqual (iid, IPluginFactory::iid)
        || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return ++refCount;
}

uint32 PLUGIN_API PluginFactory::release()
{
    // The decremented value is read once, so two releases racing to zero cannot both delete. The
    // local is returned because members must not be touched after delete.
    const auto remaining = --refCount;
    if (remaining == 0)
        delete this;
    return remaining;
}
} // namespace Steinberg

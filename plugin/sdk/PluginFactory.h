#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Steinberg
{
/** A plug-in factory with a fixed table of classes: answers the three
    factory versions and creates instances through each class's create
    function. Reference counted; the module hands out one instance at a time. */
class PluginFactory : public IPluginFactory3
{
public:
    using CreateFunction = FUnknown* (*) (void* context);

    explicit PluginFactory (const PFactoryInfo& info);
    virtual ~PluginFactory();

    /** Adds a class to the table. Registration happens before the factory is
        handed to the host; the table does not change afterwards. */
    void registerClass (const PClassInfo2& info, CreateFunction create);

    // IPluginFactory
    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance (FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;

    // IPluginFactory2
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

    // IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

    // FUnknown
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    uint32 PLUGIN_API release() SMTG_OVERRIDE;

private:
    struct Entry
    {
        PClassInfo2 info;
        CreateFunction create;
    };

    const Entry* findEntry (int32 index) const;

    PFactoryInfo factoryInfo;
    std::vector<Entry> classes;
    std::atomic<uint32> refCount { 1 };
};
} // namespace Steinberg

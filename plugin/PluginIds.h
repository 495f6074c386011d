#pragma once

#include "PluginVersion.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace MyCompany::VstPlugin
{
// Fixed for the life of the product: hosts store these in their sessions.
static const Steinberg::FUID MyFileProcessorUID (0x5A3C1E27, 0x8B6D4F90, 0xA1C2E3F4, 0x0716D2B1);
static const Steinberg::FUID MyFileControllerUID (0x9E4B7C12, 0x3D5F4A68, 0xB7C9D0E1, 0xF2A3B4C5);

constexpr const char* pluginVersion = quillmere::pluginVersion;
constexpr const char* sdkVersionText = "VST 3.7.7";

constexpr Steinberg::Vst::ParamID dummyParamId = 1000;
} // namespace MyCompany::VstPlugin

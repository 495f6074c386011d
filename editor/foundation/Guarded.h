#pragma once

#include "pluginterfaces/base/funknown.h"

#include <new>

namespace MyCompany::VstPlugin
{
/** Runs the body of a host call so that no exception crosses into the host. */
template <typename Fn>
Steinberg::tresult guarded (Fn&& fn) noexcept
{
    try                           { return fn(); }
    catch (const std::bad_alloc&) { return Steinberg::kOutOfMemory; }
    catch (...)                   { return Steinberg::kInternalError; }
}
} // namespace MyCompany::VstPlugin

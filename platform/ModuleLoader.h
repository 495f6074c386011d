#pragma once

#include <string>

namespace platform
{
/** Loads a shared library by its UTF-8 path. Null on failure, with the
    system's reason in error. */
void* loadModule (const std::string& utf8Path, std::string& error) noexcept;

/** The address of an exported symbol, or null. */
void* findModuleSymbol (void* module, const char* name) noexcept;

/** Unloads a module that loadModule returned. False if the OS refused. */
bool unloadModule (void* module) noexcept;
} // namespace platform

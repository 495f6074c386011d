#pragma once

#include <map>
#include <string>

/** An in-memory credential store that a test executable links in place of
    the system's: it defines platform::writeCredential, readCredential and
    deleteCredential with the real store's bound. It can fail as a real store
    does: refuse a chosen write (a store that fails half-way through a save),
    or give no answer to every read, write or deletion of chosen targets (a
    store that cannot be reached). One test thread only. */
namespace fakestore
{
/** Target name to blob, as stored now. */
std::map<std::string, std::string>& credentials();

/** Empties the store and fails nothing. */
void reset();

/** Refuses the n-th write from now (1 is the next one), and only that one;
    0 refuses none. */
void refuseWrite (int n);

enum class Operation { read, write, remove };

/** Every operation of this kind on a target that starts with targetPrefix
    fails from now on, until reset: a read answers failed, a write false, a
    deletion failed. An empty prefix names every target. */
void failEvery (Operation operation, const std::string& targetPrefix = {});

/** The writes made since the last reset, refused ones included. */
int writeCount();
} // namespace fakestore

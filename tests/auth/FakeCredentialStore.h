#pragma once

#include <chrono>
#include <map>
#include <string>

/** An in-memory credential store that a test executable links in place of
    the system's: it defines platform::writeCredential, readCredential and
    deleteCredential with the real store's bound. It can fail as a real store
    does: refuse a chosen write (a store that fails half-way through a save),
    give no answer to every read, write or deletion of chosen targets (a
    store that cannot be reached), or hold them without ever answering (a
    keyring waiting for an unlock prompt) until the test lets them go.

    The platform functions take a lock, so code under test may call them from
    several threads; so do the functions below, except credentials(), whose
    map the test reads and changes only while no call of the store runs. */
namespace fakestore
{
/** Target name to blob, as stored now. */
std::map<std::string, std::string>& credentials();

/** Empties the store and fails nothing. Calls held now answer as a store
    that gave no answer (a read failed, a write false, a deletion failed),
    and change nothing. */
void reset();

/** Refuses the n-th write from now (1 is the next one), and only that one;
    0 refuses none. */
void refuseWrite (int n);

enum class Operation { read, write, remove };

/** Every operation of this kind on a target that starts with targetPrefix
    fails from now on, until reset: a read answers failed, a write false, a
    deletion failed. An empty prefix names every target. */
void failEvery (Operation operation, const std::string& targetPrefix = {});

/** Every operation of this kind on a target that starts with targetPrefix
    waits from now on, without an answer, until release or reset. */
void holdEvery (Operation operation, const std::string& targetPrefix = {});

/** Holds no more: the calls held now go on and answer as the store would. */
void release();

/** How many calls are held now. */
int heldCount();

/** Waits until count calls are held, for at most limit; whether they are. */
bool waitUntilHeld (int count, std::chrono::milliseconds limit = std::chrono::seconds (10));

/** The writes made since the last reset, refused ones included. */
int writeCount();
} // namespace fakestore

#pragma once

#include <map>
#include <string>

/** An in-memory credential store that a test executable links in place of
    the system's: it defines platform::writeCredential, readCredential and
    deleteCredential with the real store's bound, and refuses a chosen write,
    as a store that fails half-way through a save does. The platform
    functions take a lock, so code under test may call them from several
    threads; the functions below are for the test's one thread. */
namespace fakestore
{
/** Target name to blob, as stored now. */
std::map<std::string, std::string>& credentials();

/** Empties the store and refuses nothing. */
void reset();

/** Refuses the n-th write from now (1 is the next one), and only that one;
    0 refuses none. */
void refuseWrite (int n);

/** The writes made since the last reset, refused ones included. */
int writeCount();
} // namespace fakestore

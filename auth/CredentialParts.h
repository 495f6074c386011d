#pragma once

#include "CredentialStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace auth
{
/** A record too long for one credential is stored as numbered parts, and the
    record's own credential then holds a header that says how to put them
    back together: "parts:<count>:<total bytes>:<generation>".

    Every save picks a new generation, 16 lower-case hex digits, and writes it
    into the header and in front of each part ("<generation>:<bytes>"). A part
    whose generation differs from the header's was left by another save (one
    that failed half-way, or a save of another process that overtook it), so
    parts of two saves never join into one record.

    The parts live in one of two banks: "<credential>/1" onwards, or
    "<credential>/17" onwards, which the header names by a fifth field
    ("parts:<count>:<total>:<generation>:17"). A save of parts writes them
    into the bank the record it replaces does not use, and replaces the header
    last, so the record it replaces stays readable, header and parts, until
    the new one is whole; a save that fails on the way leaves it as it was.

    Headers of earlier versions have no generation ("parts:<count>:<total>")
    and their parts are the bare bytes in the first bank; they are still read
    as before.

    Pure functions over texts; any thread. */
struct PartsHeader
{
    std::size_t count = 0;
    std::size_t totalBytes = 0;

    /** None for a header written by an earlier version. */
    std::optional<std::uint64_t> generation;

    /** The number of the first part: firstBank or secondBank. */
    std::size_t firstPart = 1;
};

/** 16 parts hold about 40 KB, far more than any provider's tokens. */
constexpr std::size_t maxRecordParts = 16;

/** The numbers of the first part of each bank. */
constexpr std::size_t firstBank = 1;
constexpr std::size_t secondBank = firstBank + maxRecordParts;

/** The bank a save of parts writes into when the credential holds replaced
    (nothing, a whole record or a header): the one its parts do not use. */
std::size_t bankReplacing (const std::optional<PartsHeader>& replaced) noexcept;

/** Record bytes one part carries: the credential's bound, less the
    generation's prefix where there is one. */
std::size_t partPayloadBytes (bool withGeneration) noexcept;

/** Nothing for any text that is not a header as written here or by an
    earlier version, and for a header whose count or length is out of bounds
    or whose first part is not the first of a bank.
    A header never contains '|', so no record reads as one. */
std::optional<PartsHeader> readPartsHeader (const std::string& text);

std::string writePartsHeader (const PartsHeader& header);

/** The texts to store as parts 1, 2, ... for a record; empty when the record
    needs more than maxRecordParts. The header for them is partsHeaderFor. */
std::vector<std::string> splitIntoParts (const std::string& record, std::uint64_t generation);

PartsHeader partsHeaderFor (const std::string& record, std::uint64_t generation, std::size_t firstPart = firstBank);

/** The record the stored parts give under this header; nothing when their
    number differs from the header's, a part is of another generation, or
    the lengths do not add up. */
std::optional<std::string> joinParts (const PartsHeader& header, const std::vector<std::string>& parts);

/** A generation for the next save, never equal to the one it replaces. */
std::uint64_t newPartsGeneration (std::optional<std::uint64_t> replaced);

/** What a credential holds as a record, put together from the store's answers
    for the credential and for each of its parts. */
struct StoredRecordText
{
    enum class Outcome
    {
        found,      ///< text is the record's whole text
        none,       ///< the credential holds nothing
        torn,       ///< a header whose parts are missing or do not belong to it,
                    ///< as while another process saves a record in parts
        failed      ///< the store did not answer for the credential or a part
    };

    Outcome outcome = Outcome::none;
    std::string text;
};

/** The record the credential's answer gives: its text itself, or, for a
    header, its parts as readPart (asked for each part's number in turn, from
    the header's first, and for nothing else) answers for them. Stops at the
    first part that is missing or gets no answer. */
StoredRecordText assembleStoredRecord (const platform::CredentialRead& credential,
                                       const std::function<platform::CredentialRead (std::size_t partNumber)>& readPart);
} // namespace auth

// The platform digest against published SHA-256 vectors. The same table runs
// on Linux (OpenSSL) and under Wine (CNG), so both providers must agree.

#include "Sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace
{
std::string toHex (const platform::Sha256Digest& digest)
{
    std::string hex;
    for (auto byte : digest)
    {
        char pair[3];
        std::snprintf (pair, sizeof (pair), "%02x", byte);
        hex += pair;
    }
    return hex;
}

std::string allByteValues()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char> (value);
    return bytes;
}

struct Vector
{
    const char* name;
    std::string message;
    const char* expectedHex;
};

// Names the case in test listings and failure messages.
void PrintTo (const Vector& vector, std::ostream* out) { *out << vector.name; }

class Sha256KnownVector : public testing::TestWithParam<Vector> {};

TEST_P (Sha256KnownVector, DigestMatchesPublishedValue)
{
    const auto& vector = GetParam();
    const auto digest = platform::sha256 (vector.message.data(), vector.message.size());

    ASSERT_TRUE (digest.has_value());
    EXPECT_EQ (toHex (*digest), vector.expectedHex);
}

INSTANTIATE_TEST_SUITE_P (Platform, Sha256KnownVector, testing::Values (
    Vector { "empty", "",
             "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
    Vector { "abc", "abc",
             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
    // Two blocks: the padding no longer fits after the 56-byte message.
    Vector { "twoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
             "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
    // Every byte value, zero included: the input is bytes, not a C string.
    Vector { "allByteValues", allByteValues(),
             "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880" },
    Vector { "millionA", std::string (1000000, 'a'),
             "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" }));

TEST (Sha256, EmptyInputMayBeNull)
{
    const auto digest = platform::sha256 (nullptr, 0);

    ASSERT_TRUE (digest.has_value());
    EXPECT_EQ (toHex (*digest), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}
} // namespace

#include "BillingAddress.h"
#include "OptionsChoices.h"

#include <gtest/gtest.h>

namespace
{
constexpr const char* product = "https://api.quillmere.app";
constexpr const char* standin = "http://127.0.0.1:47110";

struct AddressCase
{
    const char* base;
    const char* address;
    bool opened;
};

void PrintTo (const AddressCase& c, std::ostream* os) { *os << c.address << " against " << c.base; }

class BillingAddress : public testing::TestWithParam<AddressCase> {};
} // namespace

TEST_P (BillingAddress, OpensOnlyAddressesOnTheBackendsOwnSchemeHostAndPort)
{
    EXPECT_EQ (pages::isBackendOwnAddress (GetParam().address, GetParam().base), GetParam().opened)
        << GetParam().address << " against " << GetParam().base;
}

INSTANTIATE_TEST_SUITE_P (Pages, BillingAddress, testing::Values (
    AddressCase { product, "https://api.quillmere.app/billing/checkout/pro/abc?session=1", true },
    AddressCase { product, "HTTPS://API.Quillmere.App/portal", true },
    AddressCase { product, "https://api.quillmere.app:443/portal", true },
    AddressCase { product, "https://api.quillmere.app?x=1", true },
    AddressCase { product, "http://api.quillmere.app/portal", false },
    AddressCase { product, "https://api.quillmere.app:8443/portal", false },
    AddressCase { product, "https://api.quillmere.app:/portal", false },
    AddressCase { product, "https://api.quillmere.app:0443/portal", false },
    AddressCase { product, "https://api.quillmere.app:65979/portal", false },
    AddressCase { product, "https://checkout.evil.example/pay", false },
    AddressCase { product, "https://api.quillmere.app.evil.example/pay", false },
    AddressCase { product, "https://evil.example/api.quillmere.app", false },
    AddressCase { product, "https://api.quillmere.app@evil.example/pay", false },
    AddressCase { product, "https://user:secret@api.quillmere.app/pay", false },
    AddressCase { product, "https://api.quillmere.app\\@evil.example/", false },
    AddressCase { product, "https://api.quillmere.app/pay now", false },
    AddressCase { product, "https://api.quillmere.app/pay\n", false },
    AddressCase { product, "https://api.quillmere.app/p\xc3\xa4y", false },
    AddressCase { product, "//api.quillmere.app/pay", false },
    AddressCase { product, "javascript:alert(1)", false },
    AddressCase { product, "file:///etc/passwd", false },
    AddressCase { product, "https://[::1]/pay", false },
    AddressCase { product, "", false },
    AddressCase { standin, "http://127.0.0.1:47110/billing/portal/x", true },
    AddressCase { standin, "http://127.0.0.1/billing/portal/x", false },
    AddressCase { standin, "https://127.0.0.1:47110/billing/portal/x", false },
    AddressCase { standin, "http://localhost:47110/billing/portal/x", false },
    AddressCase { "", "https://api.quillmere.app/portal", false },
    AddressCase { "not a url", "not a url", false }));

//==============================================================================
TEST (OptionsChoices, StoredValuesSelectTheNearestItemAboveThem)
{
    constexpr juce::int64 mebibyte = 1048576;
    struct Case { int value; int item; };

    for (const auto c : { Case { 14, 1 }, Case { 18, 1 }, Case { 19, 2 }, Case { 21, 2 }, Case { 22, 3 },
                          Case { 26, 3 }, Case { 27, 4 }, Case { 40, 4 } })
        EXPECT_EQ (OptionsChoices::rowHeightItemFor (c.value), c.item) << "row height " << c.value;

    for (const auto c : { Case { 0, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, 2 }, Case { 7, 3 },
                          Case { 10, 4 }, Case { 14, 4 }, Case { 15, 5 }, Case { 30, 5 } })
        EXPECT_EQ (OptionsChoices::cleanupDaysItemFor (c.value), c.item) << "days " << c.value;

    struct BytesCase { juce::int64 bytes; int item; };
    for (const auto c : { BytesCase { 100 * mebibyte, 1 }, BytesCase { 101 * mebibyte - 1, 1 },
                          BytesCase { 101 * mebibyte, 2 }, BytesCase { 500 * mebibyte, 3 },
                          BytesCase { 600 * mebibyte, 4 }, BytesCase { 1024 * mebibyte, 4 },
                          BytesCase { 1025 * mebibyte, 5 }, BytesCase { 8192 * mebibyte, 5 } })
        EXPECT_EQ (OptionsChoices::cacheSizeItemFor (c.bytes), c.item) << c.bytes << " bytes";
}

TEST (OptionsChoices, ItemsGiveTheirValuesAndAnUnknownItemTheDefault)
{
    struct Case { int item; int rowHeight; int days; juce::int64 cacheBytes; };
    for (const auto c : { Case { 1, 18, 1, 104857600 }, Case { 2, 21, 3, 262144000 }, Case { 3, 26, 7, 524288000 },
                          Case { 4, 32, 14, 1073741824 }, Case { 5, 21, 30, 2147483648 }, Case { 0, 21, 7, 524288000 } })
    {
        EXPECT_EQ (OptionsChoices::rowHeightForItem (c.item), c.rowHeight) << "item " << c.item;
        EXPECT_EQ (OptionsChoices::cleanupDaysForItem (c.item), c.days) << "item " << c.item;
        EXPECT_EQ (OptionsChoices::cacheBytesForItem (c.item), c.cacheBytes) << "item " << c.item;
    }
}

TEST (OptionsChoices, CacheLineInKilobytesBelowOneMegabyteAndSingularForOneFile)
{
    struct Case { juce::int64 bytes; int count; const char* line; };
    for (const auto c : { Case { 0, 0, "Current cache: 0.0 KB (0 files)" },
                          Case { 1536, 1, "Current cache: 1.5 KB (1 file)" },
                          Case { 1048575, 3, "Current cache: 1024.0 KB (3 files)" },
                          Case { 1048576, 2, "Current cache: 1.0 MB (2 files)" },
                          Case { 2147483648, 40, "Current cache: 2048.0 MB (40 files)" } })
        EXPECT_EQ (OptionsChoices::cacheInfoText (c.bytes, c.count), c.line);
}

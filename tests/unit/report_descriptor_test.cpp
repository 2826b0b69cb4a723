/*
 * Checks ParseReportDescriptor, which turns HID report descriptor bytes into collections with
 * per-kind report lengths, report IDs and button and value caps. On failure it gives an error
 * code, the offset of the failing item and no descriptor. The decoders ActiveUsages, UsageValue
 * and ScaledUsageValue then read one cap's fields from a report whose byte 0 is the report ID.
 * They return a status for a wrong ID, a short report, an unknown usage or a value out of range.
 * Descriptors come from hand-written bytes, the InApplication wrapper and the vdev keyboard
 * tables, and each test parses before it decodes.
 */
#include "platform/hid/report_descriptor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tools/vdev/keyboard_descriptors.h"

namespace halvorn::hid {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<uint8_t>;

// Records a test failure with the error text and offset when parsing fails, but still returns an
// empty ReportDescriptor so the test keeps running and its later checks show what is missing.
ReportDescriptor MustParse(std::span<const uint8_t> bytes) {
    DescriptorParse p = ParseReportDescriptor(bytes);
    EXPECT_EQ(p.error, DescriptorError::None)
        << DescriptorErrorText(p.error) << " at " << p.errorOffset;
    return p.descriptor.value_or(ReportDescriptor{});
}

// One application collection (Generic Desktop / Joystick) around `body`.
Bytes InApplication(const Bytes& body) {
    // These three items take six bytes, so the first byte of body lands at offset 6; the error
    // cases below rely on this when they expect offset 6 for a bad first item.
    Bytes d = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01};
    d.insert(d.end(), body.begin(), body.end());
    d.push_back(0xC0);
    return d;
}

// Decodes the pressed usages of one button cap, failing the test unless ActiveUsages returns
// Success.
std::vector<uint16_t> Active(const ButtonCap& cap, const Bytes& report) {
    std::vector<uint16_t> usages = {0xDEAD};  // replaced, not appended to
    EXPECT_EQ(ActiveUsages(cap, report, usages), UsageStatus::Success);
    return usages;
}

TEST(ReportDescriptor, BootKeyboard) {
    const ReportDescriptor d = MustParse(vdev::kKeyboardBootDescriptor);
    // The boot descriptor declares no Report ID items, so reportIds stays empty; report lengths
    // still count a leading byte, and the reports handed to the decoders carry 0 there.
    EXPECT_FALSE(d.usesReportIds);
    ASSERT_EQ(d.collections.size(), 1u);
    const CollectionCaps& c = d.collections[0];
    EXPECT_EQ(c.usagePage, 0x01);
    EXPECT_EQ(c.usage, 0x06);
    EXPECT_THAT(c.reportIds, IsEmpty());
    EXPECT_EQ(c.ReportLength(ReportKind::Input), 9);  // 8 data bytes + ID byte
    // One output byte after the leading byte: five LED bits plus padding, matching the usages 1..5
    // checked below.
    EXPECT_EQ(c.ReportLength(ReportKind::Output), 2);
    EXPECT_EQ(c.ReportLength(ReportKind::Feature), 0);
    EXPECT_THAT(c.Values(ReportKind::Input), IsEmpty());

    // Modifier bits and the key array; the reserved byte gives no cap.
    const auto& in = c.Buttons(ReportKind::Input);
    // The reserved byte is a constant field, so it yields no cap, but it still occupies bits 8-15;
    // that is why the key array starts at bitOffset 16.
    ASSERT_EQ(in.size(), 2u);
    EXPECT_FALSE(in[0].isArray);
    EXPECT_EQ(in[0].usagePage, 0x07);
    EXPECT_TRUE(in[0].isRange);
    EXPECT_EQ(in[0].usageMin, 0xE0);
    EXPECT_EQ(in[0].usageMax, 0xE7);
    // Bit offsets count from the byte after the leading ID byte, so offset 0 is report[1] and
    // offset 16 is report[3].
    EXPECT_EQ(in[0].layout.bitOffset, 0u);
    EXPECT_EQ(in[0].layout.reportCount, 8);
    EXPECT_TRUE(in[1].isArray);
    EXPECT_EQ(in[1].usageMin, 0x00);
    EXPECT_EQ(in[1].usageMax, 0x65);
    EXPECT_EQ(in[1].layout.bitOffset, 16u);
    EXPECT_EQ(in[1].layout.bitSize, 8);
    EXPECT_EQ(in[1].layout.reportCount, 6);
    // For a bitmap the limit is one usage per bit (8 modifiers); for an array it is the slot count
    // (6 keys).
    EXPECT_EQ(MaxActiveUsages(in[0]), 8);
    EXPECT_EQ(MaxActiveUsages(in[1]), 6);

    const Bytes report = {0x00, 0x22, 0x00, 0x04, 0x00,
                          0x05, 0x00, 0x00, 0x00};  // left and right shift; a, b
    // 0x22 sets bits 1 and 5 of the modifier byte, giving 0xE0+1 = 0xE1 and 0xE0+5 = 0xE5.
    EXPECT_THAT(Active(in[0], report), ElementsAre(0xE1, 0xE5));
    // The six key slots are report[3..8] = 04 00 05 00 00 00; slots holding 0 are dropped and the
    // rest come back in slot order.
    EXPECT_THAT(Active(in[1], report), ElementsAre(0x04, 0x05));

    const auto& out = c.Buttons(ReportKind::Output);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].usagePage, 0x08);
    EXPECT_EQ(out[0].usageMin, 1);
    EXPECT_EQ(out[0].usageMax, 5);
    EXPECT_THAT(Active(out[0], {0x00, 0xFF}), ElementsAre(1, 2, 3, 4, 5));  // padding bits ignored
}

TEST(ReportDescriptor, CompositeKeyboard) {
    const ReportDescriptor d = MustParse(vdev::kKeyboardCompositeDescriptor);
    EXPECT_TRUE(d.usesReportIds);
    // The composite descriptor numbers its reports, and each of its four collections owns exactly
    // one ID.
    ASSERT_EQ(d.collections.size(), 4u);

    struct Expect {
        uint16_t page, usage;
        uint8_t id;
        uint16_t inLen, outLen;
        std::size_t buttons, values;
    };
    // Columns: usage page, usage, the collection's one report ID, input and output lengths in
    // bytes including the ID byte, then input button and value cap counts. Keyboard input 17 = ID
    // + modifier byte + 15 bitmap bytes; vendor input 64 = ID + 63 one-byte values.
    const Expect table[] = {
        {0x01, 0x06, 1, 17, 0, 2, 0},
        {0x01, 0x80, 2, 2, 0, 1, 0},
        {0x0C, 0x01, 3, 3, 0, 1, 0},
        {0xFF1C, 0x92, 4, 64, 64, 0, 1},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // Labels failures with the 1-based collection number.
        SCOPED_TRACE(i + 1);
        const CollectionCaps& c = d.collections[i];
        EXPECT_EQ(c.usagePage, table[i].page);
        EXPECT_EQ(c.usage, table[i].usage);
        EXPECT_THAT(c.reportIds, ElementsAre(table[i].id));
        EXPECT_EQ(c.ReportLength(ReportKind::Input), table[i].inLen);
        EXPECT_EQ(c.ReportLength(ReportKind::Output), table[i].outLen);
        EXPECT_EQ(c.ReportLength(ReportKind::Feature), 0);
        EXPECT_EQ(c.Buttons(ReportKind::Input).size(), table[i].buttons);
        EXPECT_EQ(c.Values(ReportKind::Input).size(), table[i].values);
        // Each input button cap carries its collection's report ID in its layout, and the decoders
        // compare it with byte 0 of a report.
        for (const auto& b : c.Buttons(ReportKind::Input))
            EXPECT_EQ(b.layout.reportId, table[i].id);
    }

    // Key bitmap: bit n of the 15 bytes after the modifiers is usage n.
    const ButtonCap& bitmap = d.collections[0].Buttons(ReportKind::Input)[1];
    // Offset 8 places the bitmap right after the eight modifier bits, so bitmap byte 0 is keys[2].
    EXPECT_EQ(bitmap.layout.bitOffset, 8u);
    Bytes keys(17, 0);
    keys[0] = 1;
    keys[1] = 0x02;   // left shift
    keys[2] = 0x11;   // usage 0 (left out) and usage 4
    keys[16] = 0x80;  // usage 0x77
    // keys[16] is bitmap byte 14, so its bit 7 is usage 14*8+7 = 119 = 0x77; bit 0 of keys[2]
    // would be usage 0, which is not reported, leaving 0x04 and 0x77.
    EXPECT_THAT(Active(bitmap, keys), ElementsAre(0x04, 0x77));
    // keys[1] = 0x02 is modifier bit 1, usage 0xE0+1 = 0xE1.
    EXPECT_THAT(Active(d.collections[0].Buttons(ReportKind::Input)[0], keys), ElementsAre(0xE1));

    const ButtonCap& system = d.collections[1].Buttons(ReportKind::Input)[0];
    EXPECT_THAT(Active(system, {2, 0xFA}), ElementsAre(0x82));  // padding bits ignored

    const ButtonCap& consumer = d.collections[2].Buttons(ReportKind::Input)[0];
    EXPECT_TRUE(consumer.isArray);
    EXPECT_EQ(consumer.usagePage, 0x0C);
    EXPECT_EQ(consumer.usageMax, 0x2FFF);
    // The consumer slot is a 16-bit little-endian index: bytes 01 04 read as 0x0401, which lies
    // within 0..0x2FFF and comes back as that usage.
    EXPECT_THAT(Active(consumer, {3, 0x01, 0x04}), ElementsAre(0x401));
    // A zero slot gives no usage, and a value past the logical maximum is likewise dropped rather
    // than turned into an error status.
    EXPECT_THAT(Active(consumer, {3, 0x00, 0x00}), IsEmpty());
    EXPECT_THAT(Active(consumer, {3, 0x00, 0x30}), IsEmpty());  // 0x3000: past logical max

    const CollectionCaps& vendor = d.collections[3];
    const ValueCap& in = vendor.Values(ReportKind::Input)[0];
    EXPECT_EQ(in.usagePage, 0xFF1C);
    EXPECT_EQ(in.usageMin, 0x01);
    EXPECT_FALSE(in.isRange);
    EXPECT_EQ(in.layout.reportCount, 63);
    EXPECT_EQ(in.layout.logicalMax, 255);  // 0x26 0xFF 0x00
    // The output report has its own value cap with usage 0x02; DecodeStatuses relies on this to
    // show the input cap does not answer for it.
    ASSERT_EQ(vendor.Values(ReportKind::Output).size(), 1u);
    EXPECT_EQ(vendor.Values(ReportKind::Output)[0].usageMin, 0x02);
    Bytes protocol(64, 0);
    protocol[0] = 4;
    protocol[1] = 0xA5;
    uint32_t raw = 0;
    // protocol[1] is the first of the 63 fields, so the single usage 0x01 reads 0xA5 from it; byte
    // 0 carries report ID 4 to match the collection.
    EXPECT_EQ(UsageValue(in, 0x01, protocol, raw), UsageStatus::Success);
    EXPECT_EQ(raw, 0xA5u);
}

TEST(ReportDescriptor, ValueRangeGivesOneFieldPerUsage) {
    // Usages 1..4, four 8-bit fields, then an 8-bit pad.
    const ReportDescriptor d = MustParse(InApplication({
        0x05, 0x01, 0x19, 0x01, 0x29, 0x04, 0x15, 0x00, 0x26, 0xFF, 0x00,
        0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0x95, 0x01, 0x81, 0x03,
    }));
    // Usage Minimum 1 and Maximum 4 give one range cap, not four, and the constant pad gives no
    // cap. Input length 6 = ID byte + four fields + pad byte.
    const auto& values = d.collections[0].Values(ReportKind::Input);
    ASSERT_EQ(values.size(), 1u);
    const ValueCap& cap = values[0];
    EXPECT_TRUE(cap.isRange);
    EXPECT_EQ(cap.usageMax - cap.usageMin + 1, 4);
    EXPECT_EQ(d.collections[0].ReportLength(ReportKind::Input), 6);

    const Bytes report = {0x00, 0x10, 0x20, 0x30, 0x40, 0x99};
    for (uint16_t usage = 1; usage <= 4; ++usage) {
        uint32_t raw = 0;
        EXPECT_EQ(UsageValue(cap, usage, report, raw), UsageStatus::Success);
        // Usage n reads the n-th byte after the ID byte, e.g. usage 3 reads report[3] = 0x30; the
        // 0x99 pad is never read.
        EXPECT_EQ(raw, 0x10u * usage) << usage;
    }
    uint32_t raw = 0;
    // Usages outside 1..4, on either side, are not part of the range.
    EXPECT_EQ(UsageValue(cap, 5, report, raw), UsageStatus::UsageNotFound);
    EXPECT_EQ(UsageValue(cap, 0, report, raw), UsageStatus::UsageNotFound);
}

TEST(ReportDescriptor, SingleUsagesTakeFieldsInOrderLastRepeats) {
    // X, Y, four 4-bit fields: X takes one, Y the three that remain.
    const ReportDescriptor d = MustParse(InApplication({
        0x09,
        0x30,
        0x09,
        0x31,
        0x15,
        0x00,
        0x25,
        0x0F,
        0x75,
        0x04,
        0x95,
        0x04,
        0x81,
        0x02,
    }));
    const auto& values = d.collections[0].Values(ReportKind::Input);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].usageMin, 0x30);
    EXPECT_EQ(values[0].layout.reportCount, 1);
    EXPECT_EQ(values[1].usageMin, 0x31);
    // X takes field 0 (bits 0-3); Y, as the last usage, repeats over fields 1-3, starting at bit
    // 4.
    EXPECT_EQ(values[1].layout.bitOffset, 4u);
    EXPECT_EQ(values[1].layout.reportCount, 3);
    const Bytes report = {0x00, 0x21, 0x43};
    uint32_t x = 0, y = 0;
    EXPECT_EQ(UsageValue(values[0], 0x30, report, x), UsageStatus::Success);
    EXPECT_EQ(UsageValue(values[1], 0x31, report, y), UsageStatus::Success);
    EXPECT_EQ(x, 1u);
    // Fields are packed low nibble first, so 0x21 gives X = 1 and Y's first field = 2; for Y,
    // UsageValue returns that first field, and the nibbles of 0x43 are not read.
    EXPECT_EQ(y, 2u);
}

TEST(ReportDescriptor, SignedAndScaledValues) {
    // field is packed little-endian into the report after the ID byte; raw is what UsageValue must
    // return, scaled and scaledStatus what ScaledUsageValue must return.
    struct Case {
        const char* name;
        Bytes limits;  // logical and physical items
        uint8_t bits;
        uint32_t field;
        uint32_t raw;
        int32_t scaled;
        UsageStatus scaledStatus;
    };
    // Without physical items the scaled value is the logical one, read as signed where the logical
    // minimum is negative (0xFFB in 12 bits is -5) and as unsigned here otherwise (0xC8 is 200).
    // With them it maps linearly: 51 in 0..255 onto 0..1000 is 51*1000/255 = 200, -127 onto
    // -90..90 is -90, and 3 in 0..10 onto the reversed 100..0 is 100 - 3*100/10 = 70.
    const Case cases[] = {
        {"signed byte", {0x15, 0x81, 0x25, 0x7F}, 8, 0xFF, 0xFF, -1, UsageStatus::Success},
        {"signed min", {0x15, 0x81, 0x25, 0x7F}, 8, 0x81, 0x81, -127, UsageStatus::Success},
        {"signed 12 bit",
         {0x16, 0x01, 0xF8, 0x26, 0xFF, 0x07},
         12,
         0x800,
         0x800,
         0,
         UsageStatus::ValueOutOfRange},  // -2048 below -2047
        {"signed 12 bit -5",
         {0x16, 0x01, 0xF8, 0x26, 0xFF, 0x07},
         12,
         0xFFB,
         0xFFB,
         -5,
         UsageStatus::Success},
        {"unsigned max 0xFF", {0x15, 0x00, 0x25, 0xFF}, 8, 0xC8, 0xC8, 200, UsageStatus::Success},
        {"scaled 0..255 to 0..1000",
         {0x15, 0x00, 0x26, 0xFF, 0x00, 0x35, 0x00, 0x46, 0xE8, 0x03},
         8,
         51,
         51,
         200,
         UsageStatus::Success},
        {"scaled -127..127 to -90..90",
         {0x15, 0x81, 0x25, 0x7F, 0x35, 0xA6, 0x45, 0x5A},
         8,
         0x81,
         0x81,
         -90,
         UsageStatus::Success},
        {"reversed physical",
         {0x15, 0x00, 0x25, 0x0A, 0x35, 0x64, 0x45, 0x00},
         8,
         3,
         3,
         70,
         UsageStatus::Success},
        {"out of logical range",
         {0x15, 0x01, 0x25, 0x08},
         8,
         9,
         9,
         0,
         UsageStatus::ValueOutOfRange},
        {"full 32 bit signed",
         {0x17, 0x00, 0x00, 0x00, 0x80, 0x27, 0xFF, 0xFF, 0xFF, 0x7F},
         32,
         0xFFFFFFFE,
         0xFFFFFFFE,
         -2,
         UsageStatus::Success},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Usage X, Report Size c.bits and Report Count 1; each case's logical and physical items
        // follow.
        Bytes body = {0x09, 0x30, 0x75, c.bits, 0x95, 0x01};
        body.insert(body.end(), c.limits.begin(), c.limits.end());
        // With the null-state flag, hasNull is true, and a value outside the logical range makes
        // ScaledUsageValue return ValueOutOfRange while UsageValue still returns the raw bits.
        body.insert(body.end(), {0x81, 0x42});  // data, variable, null state
        const ReportDescriptor d = MustParse(InApplication(body));
        ASSERT_EQ(d.collections.size(), 1u);
        ASSERT_EQ(d.collections[0].Values(ReportKind::Input).size(), 1u);
        const ValueCap& cap = d.collections[0].Values(ReportKind::Input)[0];
        EXPECT_TRUE(cap.hasNull);
        // The report always has four bytes after the ID, so 8- and 12-bit fields ignore the higher
        // bytes.
        Bytes report = {0, static_cast<uint8_t>(c.field), static_cast<uint8_t>(c.field >> 8),
                        static_cast<uint8_t>(c.field >> 16), static_cast<uint8_t>(c.field >> 24)};
        uint32_t raw = 0;
        int32_t scaled = 0;
        // UsageValue succeeds in every case, the out-of-range ones included, returning the field
        // bits without sign extension.
        EXPECT_EQ(UsageValue(cap, 0x30, report, raw), UsageStatus::Success);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(ScaledUsageValue(cap, 0x30, report, scaled), c.scaledStatus);
        if (c.scaledStatus == UsageStatus::Success) {
            EXPECT_EQ(scaled, c.scaled);
        }
    }
}

TEST(ReportDescriptor, PushPopRestoresGlobals) {
    // Push, switch to 16-bit Button-page fields with ID 2, Pop: the next item
    // is 8-bit again, with ID 1 and the Generic Desktop page.
    const ReportDescriptor d = MustParse(InApplication({
        0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0x15, 0x00, 0x25, 0x64, 0xA4, 0x05, 0x09,
        0x85, 0x02, 0x75, 0x10, 0x09, 0x07, 0x81, 0x02, 0xB4, 0x09, 0x30, 0x81, 0x02,
    }));
    // The 16-bit field of report 2 comes first because it is declared first; Pop brings back
    // Report ID 1, Report Size 8 and page 0x01 for the X field.
    const auto& values = d.collections[0].Values(ReportKind::Input);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].usagePage, 0x09);
    EXPECT_EQ(values[0].layout.reportId, 2);
    EXPECT_EQ(values[0].layout.bitSize, 16);
    EXPECT_EQ(values[1].usagePage, 0x01);
    EXPECT_EQ(values[1].layout.reportId, 1);
    EXPECT_EQ(values[1].layout.bitSize, 8);
    EXPECT_EQ(values[1].layout.bitOffset, 0u);  // report 1 starts afresh
    EXPECT_THAT(d.collections[0].reportIds, ElementsAre(1, 2));
    // The input length is the longest report: ID 2 needs 1 + 2 bytes = 3, ID 1 only 1 + 1 = 2.
    EXPECT_EQ(d.collections[0].ReportLength(ReportKind::Input), 3);
}

TEST(ReportDescriptor, ArrayWithSeveralUsageEntries) {
    // An array of 2 slots, indexes 1..5: Usage 0x40, Usage range 0x10..0x12,
    // extended usage 0x000C00E9 (Consumer / Volume Up).
    const ReportDescriptor d = MustParse(InApplication({
        0x09, 0x40, 0x19, 0x10, 0x29, 0x12, 0x0B, 0xE9, 0x00, 0x0C, 0x00,
        0x15, 0x01, 0x25, 0x05, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00,
    }));
    const auto& caps = d.collections[0].Buttons(ReportKind::Input);
    ASSERT_EQ(caps.size(), 3u);
    // The high 16 bits of the 4-byte usage set the page, so only this cap is on page 0x0C.
    EXPECT_EQ(caps[2].usagePage, 0x0C);
    EXPECT_EQ(caps[2].usageMin, 0xE9);
    const Bytes report = {0, 0x03, 0x05};  // index 3 -> 0x11, index 5 -> Volume Up
    EXPECT_THAT(Active(caps[0], report), IsEmpty());
    // Index 3 lies in the second entry's slice 2..4, so it names 0x10 + (3 - 2) = 0x11; index 5 is
    // the third entry's, and the first entry claims neither slot.
    EXPECT_THAT(Active(caps[1], report), ElementsAre(0x11));
    EXPECT_THAT(Active(caps[2], report), ElementsAre(0xE9));
    EXPECT_THAT(Active(caps[0], {0, 0x01, 0x00}), ElementsAre(0x40));
    // Each entry selects its own slice of the indexes 1..5.
    const std::pair<int32_t, int32_t> slices[] = {{1, 1}, {2, 4}, {5, 5}};
    // Each cap's logical limits are narrowed to its own indexes, so a slot value is claimed only
    // by the cap whose slice holds it.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(caps[i].layout.logicalMin, slices[i].first) << i;
        EXPECT_EQ(caps[i].layout.logicalMax, slices[i].second) << i;
    }
    // Indexes 3 and 4 both fall in the second cap's slice, so the third cap reports nothing.
    EXPECT_THAT(Active(caps[2], {0, 0x03, 0x04}), IsEmpty());
}

TEST(ReportDescriptor, Errors) {
    struct Case {
        const char* name;
        Bytes bytes;
        DescriptorError error;
        std::size_t offset;
    };
    // 1000 nested Collection (Physical) items, two bytes each; offset 64 is the 33rd of them, so
    // 32 open collections are accepted.
    Bytes bomb;
    for (int i = 0; i < 1000; ++i) bomb.insert(bomb.end(), {0xA1, 0x00});
    Bytes pushes = {0x05, 0x01};
    // One Usage Page, then 100 Push items from offset 2; offset 18 is the 17th Push, so 16 saved
    // states are accepted.
    for (int i = 0; i < 100; ++i) pushes.push_back(0xA4);
    // 65535 data bytes and the ID byte: one byte over the 16-bit length.
    Bytes tooLong = InApplication({0x75, 0x08, 0x96, 0xFF, 0xFF, 0x81, 0x02});
    // 65534 bytes, then one more at the second Input at offset 15: 1 + 65534 + 1 = 65536.
    Bytes twoFull = InApplication(
        {0x75, 0x08, 0x96, 0xFE, 0xFF, 0x81, 0x02, 0x95, 0x01, 0x81, 0x02});  // 65534 + 1
    // Offsets name the first byte of the offending item: in item data past the end it is the 0x09
    // at 2 that lacks its data byte; collection never closed names the outer Collection at 4.
    // Usage range reversed is caught at the Input at 14, and report count huge (65536) at the
    // Report Count item itself, offset 6.
    const Case cases[] = {
        {"item data past the end", {0x05, 0x01, 0x09}, DescriptorError::Truncated, 2},
        {"4-byte item cut short", {0x07, 0x01, 0x00}, DescriptorError::Truncated, 0},
        {"end without collection", {0xC0}, DescriptorError::UnbalancedCollection, 0},
        {"collection never closed",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0xA1, 0x00, 0xC0},
         DescriptorError::UnbalancedCollection,
         4},
        {"nesting bomb", bomb, DescriptorError::StackOverflow, 64},
        {"push bomb", pushes, DescriptorError::StackOverflow, 18},
        {"pop without push", {0xB4}, DescriptorError::BadItem, 0},
        {"long item", InApplication({0xFE, 0x02, 0x10, 0xAA, 0xBB}), DescriptorError::BadItem, 6},
        {"reserved item type", InApplication({0x0C}), DescriptorError::BadItem, 6},
        {"reserved global tag", InApplication({0xF4}), DescriptorError::BadItem, 6},
        {"reserved main tag", InApplication({0x01}), DescriptorError::BadItem, 6},
        {"input outside collection",
         {0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
         DescriptorError::MainItemOutsideCollection,
         4},
        {"report size too wide", InApplication({0x76, 0x01, 0x01}), DescriptorError::BadItem, 6},
        {"report count huge", InApplication({0x97, 0x00, 0x00, 0x01, 0x00}),
         DescriptorError::TooLarge, 6},
        {"report over 65535 bytes", tooLong, DescriptorError::TooLarge, 11},
        {"report grows over 65535 bytes", twoFull, DescriptorError::TooLarge, 15},
        // Report Size 8, Report Count 1, two zero bytes, End Collection: only
        // a zero that ends the descriptor is let through.
        {"zero byte inside", InApplication({0x75, 0x08, 0x95, 0x01, 0x00}),
         DescriptorError::BadItem, 10},
        {"two zero bytes at the end", Bytes{0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0xC0, 0x00, 0x00},
         DescriptorError::BadItem, 7},
        {"delimiter sets nested",
         InApplication({0xA9, 0x01, 0x09, 0x30, 0xA9, 0x01, 0x09, 0x31, 0xA9, 0x00, 0xA9, 0x00}),
         DescriptorError::BadItem, 10},
        {"delimiter set closed but never opened", InApplication({0x09, 0x30, 0xA9, 0x00}),
         DescriptorError::BadItem, 8},
        {"usage page too wide", InApplication({0x07, 0x00, 0x00, 0x01, 0x00}),
         DescriptorError::BadItem, 6},
        {"usage range reversed",
         InApplication({0x19, 0x05, 0x29, 0x01, 0x75, 0x01, 0x95, 0x01, 0x81, 0x02}),
         DescriptorError::BadItem, 14},
        {"report id 0", InApplication({0x85, 0x00}), DescriptorError::BadReportId, 6},
        {"report id shared by collections",
         {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x75, 0x08, 0x95,
          0x01, 0x81, 0x02, 0xC0, 0x09, 0x06, 0xA1, 0x01, 0x81, 0x02, 0xC0},
         DescriptorError::BadReportId,
         19},
        {"report without id in numbered descriptor",
         InApplication({0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x01, 0x81, 0x02}),
         DescriptorError::BadReportId, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Report ID is global, so in report id shared by collections ID 1 carries into the second
        // collection, whose Input at 19 fails. In report without id, the Input at 10 that comes
        // before any Report ID is the one blamed.
        const DescriptorParse p = ParseReportDescriptor(c.bytes);
        EXPECT_EQ(p.error, c.error) << DescriptorErrorText(p.error);
        EXPECT_EQ(p.errorOffset, c.offset);
        EXPECT_FALSE(p.descriptor.has_value());
        EXPECT_FALSE(DescriptorErrorText(p.error).empty());
    }
}

TEST(ReportDescriptor, LargestReportFits) {
    // 65534 data bytes and the ID byte.
    const ReportDescriptor d = MustParse(InApplication({0x75, 0x08, 0x96, 0xFE, 0xFF, 0x81, 0x02}));
    ASSERT_EQ(d.collections.size(), 1u);
    // 1 + 65534 = 65535, the largest length a 16-bit value holds; one byte more is the TooLarge
    // case above.
    EXPECT_EQ(d.collections[0].ReportLength(ReportKind::Input), 65535);
}

// A touchscreen's vendor feature report, as real ones declare it.
TEST(ReportDescriptor, ReportOfSeveralKilobytes) {
    const Bytes bytes = {
        0x06, 0x00, 0xFF,  // Usage Page (Vendor 0xFF00)
        0x09, 0xC5,        // Usage (0xC5)
        0xA1, 0x01,        // Collection (Application)
        0x85, 0x44,        //   Report ID (0x44)
        0x09, 0xC6,        //   Usage (0xC6)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x96, 0x3F, 0x1D,  //   Report Count (0x1D3F = 7487)
        0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
        0xC0,              // End Collection
    };
    const ReportDescriptor d = MustParse(bytes);
    ASSERT_EQ(d.collections.size(), 1u);
    const CollectionCaps& c = d.collections[0];
    EXPECT_EQ(c.usagePage, 0xFF00);
    EXPECT_EQ(c.usage, 0xC5);
    EXPECT_THAT(c.reportIds, ElementsAre(0x44));
    EXPECT_EQ(c.ReportLength(ReportKind::Feature), 7488);  // 7487 bytes + the ID byte
    EXPECT_EQ(c.ReportLength(ReportKind::Input), 0);
    ASSERT_EQ(c.Values(ReportKind::Feature).size(), 1u);
    const ValueCap& cap = c.Values(ReportKind::Feature)[0];
    EXPECT_EQ(cap.usageMin, 0xC6);
    // Offset 0 is report[1], the byte right after ID 0x44.
    EXPECT_EQ(cap.layout.bitOffset, 0u);
    EXPECT_EQ(cap.layout.reportCount, 7487);

    Bytes report(7488, 0);
    report[0] = 0x44;
    report[1] = 0x5A;
    uint32_t raw = 0;
    EXPECT_EQ(UsageValue(cap, 0xC6, report, raw), UsageStatus::Success);
    EXPECT_EQ(raw, 0x5Au);
    // The cap needs the whole 7488 bytes: dropping only the last byte makes even the first field,
    // report[1], unreadable.
    report.pop_back();  // one byte short of the last field
    EXPECT_EQ(UsageValue(cap, 0xC6, report, raw), UsageStatus::ReportTooShort);
}

// A pen's descriptor with the zero byte some tablets and keyboards ship after
// it.
TEST(ReportDescriptor, ZeroByteEndingTheDescriptorIsIgnored) {
    const Bytes pen = {
        0x05, 0x0D,  // Usage Page (Digitizer)
        0x09, 0x02,  // Usage (Pen)
        0xA1, 0x01,  // Collection (Application)
        0x85, 0x02,  //   Report ID (2)
        0x09, 0x42,  //   Usage (Tip Switch)
        0x15, 0x00,  //   Logical Minimum (0)
        0x25, 0x01,  //   Logical Maximum (1)
        0x75, 0x01,  //   Report Size (1)
        0x95, 0x01,  //   Report Count (1)
        0x81, 0x02,  //   Input (Data, Variable, Absolute): bit 0
        0x95, 0x07,  //   Report Count (7)
        0x81, 0x03,  //   Input (Constant): bits 1-7
        0xC0,        // End Collection
        0x00,        // the stray zero, at offset 25
    };
    Bytes keyboard(vdev::kKeyboardBootDescriptor.begin(), vdev::kKeyboardBootDescriptor.end());
    keyboard.push_back(0x00);

    const ReportDescriptor d = MustParse(pen);
    ASSERT_EQ(d.collections.size(), 1u);
    const CollectionCaps& c = d.collections[0];
    EXPECT_EQ(c.usagePage, 0x0D);
    EXPECT_EQ(c.usage, 0x02);
    EXPECT_THAT(c.reportIds, ElementsAre(2));
    EXPECT_EQ(c.ReportLength(ReportKind::Input), 2);  // 8 bits + the ID byte
    ASSERT_EQ(c.Buttons(ReportKind::Input).size(), 1u);
    EXPECT_EQ(c.Buttons(ReportKind::Input)[0].usageMin, 0x42);
    EXPECT_THAT(Active(c.Buttons(ReportKind::Input)[0], {0x02, 0x01}), ElementsAre(0x42));

    // The boot keyboard reads the same with the zero as without it.
    const ReportDescriptor k = MustParse(keyboard);
    ASSERT_EQ(k.collections.size(), 1u);
    EXPECT_EQ(k.collections[0].ReportLength(ReportKind::Input), 9);
    EXPECT_EQ(k.collections[0].Buttons(ReportKind::Input).size(), 2u);
    // A descriptor that is only the trailing zero parses to no collections.
    EXPECT_THAT(MustParse(Bytes{0x00}).collections, IsEmpty());
}

// A wheel that also answers as AC Pan, written as a Delimiter set, then X:
// the set names one field, so X keeps the second.
TEST(ReportDescriptor, DelimiterSetNamesOneFieldWithAliases) {
    const Bytes bytes = {
        0x05, 0x01,                    // Usage Page (Generic Desktop)
        0x09, 0x02,                    // Usage (Mouse)
        0xA1, 0x01,                    // Collection (Application)
        0xA9, 0x01,                    //   Delimiter (open set)
        0x09, 0x38,                    //     Usage (Wheel): the field's own usage
        0x0B, 0x38, 0x02, 0x0C, 0x00,  //     Usage (Consumer 0x0238 AC Pan)
        0x19, 0x10, 0x29, 0x11,        //     Usage Minimum (0x10), Usage Maximum (0x11)
        0xA9, 0x00,                    //   Delimiter (close set)
        0x09, 0x30,                    //   Usage (X)
        0x15, 0x81,                    //   Logical Minimum (-127)
        0x25, 0x7F,                    //   Logical Maximum (127)
        0x75, 0x08,                    //   Report Size (8)
        0x95, 0x02,                    //   Report Count (2)
        0x81, 0x06,                    //   Input (Data, Variable, Relative)
        0xC0,                          // End Collection
    };
    const ReportDescriptor d = MustParse(bytes);
    ASSERT_EQ(d.collections.size(), 1u);
    const CollectionCaps& c = d.collections[0];
    EXPECT_EQ(c.ReportLength(ReportKind::Input), 3);  // 2 bytes + the ID byte
    const auto& values = c.Values(ReportKind::Input);
    ASSERT_EQ(values.size(), 2u);

    // The whole Delimiter set names just the first field: Wheel is its own usage, while AC Pan and
    // the 0x10..0x11 range become aliases rather than taking fields.
    const ValueCap& wheel = values[0];
    EXPECT_EQ(wheel.usagePage, 0x01);
    EXPECT_EQ(wheel.usageMin, 0x38);
    EXPECT_EQ(wheel.usageMax, 0x38);
    EXPECT_FALSE(wheel.isRange);
    EXPECT_EQ(wheel.layout.bitOffset, 0u);
    EXPECT_EQ(wheel.layout.reportCount, 1);
    ASSERT_EQ(wheel.aliases.size(), 2u);
    EXPECT_EQ(wheel.aliases[0].usagePage, 0x0C);
    EXPECT_EQ(wheel.aliases[0].usageMin, 0x238);
    EXPECT_EQ(wheel.aliases[0].usageMax, 0x238);
    EXPECT_FALSE(wheel.aliases[0].isRange);
    EXPECT_EQ(wheel.aliases[1].usagePage, 0x01);  // the page in effect at the Input item
    EXPECT_TRUE(wheel.aliases[1].isRange);
    EXPECT_EQ(wheel.aliases[1].usageMin, 0x10);
    EXPECT_EQ(wheel.aliases[1].usageMax, 0x11);

    const ValueCap& x = values[1];
    EXPECT_EQ(x.usagePage, 0x01);
    EXPECT_EQ(x.usageMin, 0x30);
    // X, the next usage after the set, takes the second field at bit 8; Report Count 2 is split
    // one field per usage.
    EXPECT_EQ(x.layout.bitOffset, 8u);
    EXPECT_EQ(x.layout.reportCount, 1);
    EXPECT_TRUE(x.aliases.empty());

    const Bytes report = {0x00, 0xFF, 0x05};  // wheel -1, X +5
    int32_t scaled = 0;
    EXPECT_EQ(ScaledUsageValue(wheel, 0x38, report, scaled), UsageStatus::Success);
    // 0xFF in -127..127 is -1, and with no physical items the scaled value equals the logical one.
    EXPECT_EQ(scaled, -1);
    EXPECT_EQ(ScaledUsageValue(x, 0x30, report, scaled), UsageStatus::Success);
    EXPECT_EQ(scaled, 5);
}

// Buttons of a set likewise: one bit for the set, then the next usage.
TEST(ReportDescriptor, DelimiterSetInButtons) {
    const Bytes bytes = {
        0x05, 0x09,  // Usage Page (Button)
        0x09, 0x01,  // Usage (Button 1)
        0xA1, 0x01,  // Collection (Application)
        0xA9, 0x01,  //   Delimiter (open set)
        0x09, 0x01,  //     Usage (Button 1)
        0x09, 0x05,  //     Usage (Button 5)
        0xA9, 0x00,  //   Delimiter (close set)
        0x09, 0x02,  //   Usage (Button 2)
        0x75, 0x01,  //   Report Size (1)
        0x95, 0x02,  //   Report Count (2)
        0x81, 0x02,  //   Input (Data, Variable, Absolute): bits 0 and 1
        0x95, 0x06,  //   Report Count (6)
        0x81, 0x03,  //   Input (Constant): bits 2-7
        0xC0,        // End Collection
    };
    const ReportDescriptor d = MustParse(bytes);
    const auto& buttons = d.collections.at(0).Buttons(ReportKind::Input);
    ASSERT_EQ(buttons.size(), 2u);
    // The set again takes a single bit, bit 0, with Button 5 as its only alias; Button 2 then
    // takes bit 1.
    EXPECT_EQ(buttons[0].usageMin, 1);
    EXPECT_EQ(buttons[0].layout.bitOffset, 0u);
    ASSERT_EQ(buttons[0].aliases.size(), 1u);
    EXPECT_EQ(buttons[0].aliases[0].usageMin, 5);
    EXPECT_EQ(buttons[1].usageMin, 2);
    EXPECT_EQ(buttons[1].layout.bitOffset, 1u);
    // 0x02 sets bit 1, the field of Button 2.
    EXPECT_THAT(Active(buttons[1], {0x00, 0x02}), ElementsAre(2));
}

TEST(ReportDescriptor, EveryPrefixOfRealDescriptorsIsSafe) {
    const std::span<const uint8_t> descriptors[] = {vdev::kKeyboardBootDescriptor,
                                                    vdev::kKeyboardCompositeDescriptor};
    for (std::span<const uint8_t> full : descriptors) {
        // The whole descriptor is parsed first as the reference each prefix is compared with.
        const ReportDescriptor whole = MustParse(full);
        for (std::size_t n = 0; n < full.size(); ++n) {
            SCOPED_TRACE(n);
            // A copy of exactly n bytes, so the sanitizer sees any read past it.
            const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            const DescriptorParse p = ParseReportDescriptor(prefix);
            // n = 0 also lands here, since an empty descriptor parses to no collections.
            if (p.descriptor) {
                // Cut between collections: the complete ones, as in the whole.
                EXPECT_EQ(p.error, DescriptorError::None);
                const auto& got = p.descriptor->collections;
                // Fewer collections than the whole, each matching it in usage and report lengths.
                ASSERT_LT(got.size(), whole.collections.size());
                for (std::size_t i = 0; i < got.size(); ++i) {
                    EXPECT_EQ(got[i].usage, whole.collections[i].usage);
                    EXPECT_EQ(got[i].reportByteLength, whole.collections[i].reportByteLength);
                }
            } else {
                EXPECT_THAT(p.error, ::testing::AnyOf(DescriptorError::Truncated,
                                                      DescriptorError::UnbalancedCollection));
                // The failure is located inside the prefix, never at its end.
                EXPECT_LT(p.errorOffset, n);
            }
        }
    }
}

TEST(ReportDescriptor, DecodeStatuses) {
    const ReportDescriptor d = MustParse(vdev::kKeyboardCompositeDescriptor);
    const ButtonCap& consumer = d.collections[2].Buttons(ReportKind::Input)[0];
    const ValueCap& vendor = d.collections[3].Values(ReportKind::Input)[0];
    std::vector<uint16_t> usages;
    uint32_t raw = 0;
    int32_t scaled = 0;

    // Byte 0 is 4, but the consumer cap belongs to report 3.
    EXPECT_EQ(ActiveUsages(consumer, Bytes{4, 0x01, 0x04}, usages),
              UsageStatus::IncompatibleReportId);
    // Report 3 needs 3 bytes, the ID plus a 16-bit slot; two is short.
    EXPECT_EQ(ActiveUsages(consumer, Bytes{3, 0x01}, usages), UsageStatus::ReportTooShort);
    // With no bytes there is no ID to compare, and the status is ReportTooShort.
    EXPECT_EQ(ActiveUsages(consumer, Bytes{}, usages), UsageStatus::ReportTooShort);
    // None of the failing calls put a usage into the vector.
    EXPECT_THAT(usages, IsEmpty());

    Bytes protocol(64, 0);
    protocol[0] = 4;
    // 63 of the 64 bytes: too short even with the right ID.
    EXPECT_EQ(UsageValue(vendor, 1, Bytes(protocol.begin(), protocol.end() - 1), raw),
              UsageStatus::ReportTooShort);
    protocol[0] = 3;
    EXPECT_EQ(UsageValue(vendor, 1, protocol, raw), UsageStatus::IncompatibleReportId);
    EXPECT_EQ(ScaledUsageValue(vendor, 1, protocol, scaled), UsageStatus::IncompatibleReportId);
    protocol[0] = 4;
    // Usage 2 belongs to the output value cap, so the input cap does not know it.
    EXPECT_EQ(UsageValue(vendor, 2, protocol, raw), UsageStatus::UsageNotFound);
    // A zero field lies within 0..255, so scaling succeeds.
    EXPECT_EQ(ScaledUsageValue(vendor, 1, protocol, scaled), UsageStatus::Success);
}

TEST(ReportDescriptor, EmptyAndCollectionOnlyDescriptors) {
    EXPECT_THAT(MustParse(Bytes{}).collections, IsEmpty());
    const ReportDescriptor d = MustParse(Bytes{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0});
    ASSERT_EQ(d.collections.size(), 1u);
    EXPECT_EQ(d.collections[0].usagePage, 0xFF00);
    // A collection with no main items still counts, with input length 0, not even an ID byte.
    EXPECT_EQ(d.collections[0].ReportLength(ReportKind::Input), 0);
}

}  // namespace
}  // namespace halvorn::hid

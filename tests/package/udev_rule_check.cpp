// The packaged udev rule against the emulated devices' sysfs attributes
// (umockdev): the protocol interface of each supported device gets the
// uaccess tag; the device's other interfaces, another product of the vendor
// and other vendors' nodes get nothing.
//
// udevadm of Debian 12 cannot verify or test rules inside a container, so
// the rule is evaluated here with udev's matching semantics for the keys it
// uses: device keys against the hidraw device, and all parent keys of a line
// against one and the same device among the node and its parents. A key the
// evaluator does not know fails the test, so the rule cannot outgrow it.

#include <fnmatch.h>
#include <glib-object.h>
#include <gtest/gtest.h>
#include <libudev.h>
#include <umockdev.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// AddressSanitizer reads this hook at startup. It turns off the check that its runtime is loaded
// first, which a preloaded library breaks, and turns off leak detection. SetUp requires running
// under umockdev-wrapper, which preloads its own library.
extern "C" const char* __asan_default_options() {
    return "verify_asan_link_order=0:detect_leaks=0";
}

namespace {

struct Key {
    std::string name;  // "ATTRS{modalias}" splits into name ATTRS, attribute modalias
    std::string attribute;
    // One of ==, !=, +=, -=, := or =, as the parser's pattern allows.
    std::string op;
    // The text between the quotes, without them; it is used as an fnmatch pattern for match keys.
    std::string value;
};

struct Line {
    // The line's 1-based position in the file, counting comments and blank lines, so messages
    // point at the real line.
    int number = 0;
    std::vector<Key> keys;
};

// Lines of KEY{attr}OP"value" pairs separated by commas; comments and blank
// lines are skipped. Empty with a message in `error` for anything else.
std::vector<Line> ParseRules(const std::string& text, std::string& error) {
    // A name of uppercase letters, an optional {attribute}, an operator, a quoted value with no
    // quote inside, then a comma or the end of the line. For example, ATTRS{idVendor}=="3a17",
    // TAG+="x" gives two keys.
    static const std::regex kKey(
        R"re(\s*([A-Z]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    std::vector<Line> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        const auto first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        Line line{number, {}};
        std::string rest = raw.substr(first);
        std::smatch m;
        // match_continuous anchors each match at the start of rest. For KERNEL=="hidraw*"
        // TAG+="x", the first key is followed by a space instead of a comma or the end, so nothing
        // matches and the whole line is left over.
        while (!rest.empty() &&
               std::regex_search(rest, m, kKey, std::regex_constants::match_continuous)) {
            line.keys.push_back({m[1], m[2], m[3], m[4]});
            rest = m.suffix();
        }
        if (!rest.empty()) {
            error = "line " + std::to_string(number) + " not understood: " + raw;
            // On error the result is empty, so callers must check error as well as the lines.
            return {};
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// One deleter type with overloads serves all three libudev handle types in UdevPtr.
struct UdevUnref {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevUnref>;

// fnmatch with no flags. A missing value (null) never matches, so "==" on an absent attribute
// fails while "!=" on it succeeds.
bool Glob(const std::string& pattern, const char* text) {
    return text != nullptr && ::fnmatch(pattern.c_str(), text, 0) == 0;
}

bool IsParentKey(const std::string& name) {
    return name == "SUBSYSTEMS" || name == "KERNELS" || name == "ATTRS" || name == "DRIVERS";
}

// Called only for parent keys. Any other name leaves value null, so the key never matches.
bool MatchesParentKey(udev_device* device, const Key& key) {
    const char* value = nullptr;
    if (key.name == "SUBSYSTEMS") value = udev_device_get_subsystem(device);
    if (key.name == "KERNELS") value = udev_device_get_sysname(device);
    if (key.name == "DRIVERS") value = udev_device_get_driver(device);
    if (key.name == "ATTRS") value = udev_device_get_sysattr_value(device, key.attribute.c_str());
    return Glob(key.value, value);
}

struct Outcome {
    std::set<std::string> tags;
    std::vector<std::string> errors;  // keys that grant more than uaccess, unknown keys
};

// One "add" event of `device` through the rules.
Outcome Evaluate(const std::vector<Line>& rules, udev_device* device) {
    Outcome outcome;
    std::string skipTo;
    for (const Line& line : rules) {
        if (!skipTo.empty()) {
            for (const Key& key : line.keys) {
                // Clearing skipTo here still skips the LABEL line itself, which carries only the
                // label.
                if (key.name == "LABEL" && key.value == skipTo) skipTo.clear();
            }
            continue;
        }
        bool matches = true;
        std::vector<const Key*> parentKeys;
        for (const Key& key : line.keys) {
            const bool equal = key.op == "==";
            // Assignments are left for the second pass over the keys.
            if (key.op != "==" && key.op != "!=") continue;
            const char* value = nullptr;
            // Every evaluation is one "add" event, so ACTION is fixed to "add".
            if (key.name == "ACTION") {
                value = "add";
            } else if (key.name == "SUBSYSTEM") {
                value = udev_device_get_subsystem(device);
            } else if (key.name == "KERNEL") {
                value = udev_device_get_sysname(device);
            } else if (IsParentKey(key.name)) {
                // != on a parent key is reported as an error but still collected, and is then
                // tested as ==.
                if (!equal)
                    outcome.errors.push_back("line " + std::to_string(line.number) +
                                             ": != on a parent key");
                parentKeys.push_back(&key);
                continue;
            } else {
                outcome.errors.push_back("unknown match key " + key.name);
                matches = false;
                continue;
            }
            // For "==" the key fails when the pattern does not match; for "!=" it fails when the
            // pattern does match.
            if (Glob(key.value, value) != equal) matches = false;
        }
        if (matches && !parentKeys.empty()) {
            bool found = false;
            // The node itself is searched first, then each parent in turn. found restarts at true
            // for each device, so all parent keys must hold on the same one. Parents come from the
            // child and are not unreferenced here.
            for (udev_device* d = device; d != nullptr && !found; d = udev_device_get_parent(d)) {
                found = true;
                for (const Key* key : parentKeys) found = found && MatchesParentKey(d, *key);
            }
            matches = found;
        }
        if (!matches) continue;
        // Of the assignments, TAG+= adds a tag and GOTO starts skipping. Any other key except
        // LABEL is reported, because the rule should set nothing else.
        for (const Key& key : line.keys) {
            if (key.op == "==" || key.op == "!=") continue;
            if (key.name == "TAG" && key.op == "+=") {
                outcome.tags.insert(key.value);
            } else if (key.name == "GOTO") {
                skipTo = key.value;
            } else if (key.name != "LABEL") {
                outcome.errors.push_back("line " + std::to_string(line.number) + " sets " +
                                         key.name);
            }
        }
    }
    return outcome;
}

struct GFree {
    void operator()(gchar* s) const { g_free(s); }
};
// Takes ownership of a g_malloc'd string, here the sysfs path returned by the testbed, frees it,
// and turns a null pointer into an empty string.
std::string Owned(gchar* text) {
    std::unique_ptr<gchar, GFree> owner(text);
    return text ? std::string(text) : std::string();
}

class PackagedUdevRule : public ::testing::Test {
protected:
    void SetUp() override {
        // The testbed is created before the mock-environment check, so TearDown still releases it
        // when that check fails.
        testbed_ = umockdev_testbed_new();
        ASSERT_TRUE(umockdev_in_mock_environment()) << "run under umockdev-wrapper";
        const char* path = std::getenv("HALVORN_UDEV_RULE");
        ASSERT_TRUE(path != nullptr && *path != '\0') << "HALVORN_UDEV_RULE names no rule file";
        std::ifstream in(path);
        ASSERT_TRUE(in) << "cannot read " << path;
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        rules_ = ParseRules(text.str(), error);
        ASSERT_TRUE(error.empty()) << error;
        // A rule file holding only comments or blank lines parses without error but still fails
        // here.
        ASSERT_FALSE(rules_.empty());
    }
    void TearDown() override {
        if (testbed_ != nullptr) g_object_unref(testbed_);
    }

    // A USB device's interface with its HID device and hidraw node, with the
    // attributes the kernel gives them.
    void AddNode(const std::string& usbName, uint16_t vendor, uint16_t product, int interface,
                 const std::string& hidraw) {
        // Vendor and product are written as lowercase hex in the USB attributes (0x3A17 gives
        // "3a17"), the form the rule's ATTRS keys compare against.
        char vid[8], pid[8];
        std::snprintf(vid, sizeof vid, "%04x", vendor);
        std::snprintf(pid, sizeof pid, "%04x", product);
        // Nodes with the same USB name share one USB device. It is created only for the first
        // interface, and later calls hang their interface below it.
        std::string& usb = usbDevices_[usbName];
        if (usb.empty()) {
            usb = Owned(umockdev_testbed_add_device(
                testbed_, "usb", usbName.c_str(), nullptr, "idVendor", vid, "idProduct", pid,
                "bcdDevice", "0105", nullptr, "DEVTYPE", "usb_device", nullptr));
        }
        // For "1-1", interface 1 and the first node, this gives bInterfaceNumber "01", interface
        // "1-1:1.1" and HID device "0003:3A17:6E21.0001". The counter is decimal and incremented
        // first.
        char iface[8], modalias[96], intfName[64], hidName[64];
        std::snprintf(iface, sizeof iface, "%02x", interface);
        std::snprintf(modalias, sizeof modalias,
                      "usb:v%04Xp%04Xd0105dc00dsc00dp00ic03isc00ip00in%02X", vendor, product,
                      interface);
        std::snprintf(intfName, sizeof intfName, "%s:1.%d", usbName.c_str(), interface);
        std::snprintf(hidName, sizeof hidName, "0003:%04X:%04X.%04zu", vendor, product,
                      ++hidCount_);
        // Attributes come first, ended by a null pointer, then udev properties, ended by another.
        // Each device's parent is the path returned for the one before it.
        const std::string intf = Owned(umockdev_testbed_add_device(
            testbed_, "usb", intfName, usb.c_str(), "bInterfaceNumber", iface, "bInterfaceClass",
            "03", "modalias", modalias, nullptr, "DEVTYPE", "usb_interface", "DRIVER", "usbhid",
            nullptr));
        const std::string hid = Owned(umockdev_testbed_add_device(
            testbed_, "hid", hidName, intf.c_str(), nullptr, "DRIVER", "hid-generic", nullptr));
        const std::string devname = "/dev/" + hidraw;
        umockdev_testbed_add_device(testbed_, "hidraw", hidraw.c_str(), hid.c_str(), "dev", "241:0",
                                    nullptr, "DEVNAME", devname.c_str(), nullptr);
    }

    // The tags each hidraw node gets, by node name.
    std::map<std::string, Outcome> Outcomes() {
        std::map<std::string, Outcome> result;
        // The udev context reads the testbed's sysfs, because SetUp ensured the process runs in
        // the mock environment.
        UdevPtr<udev> context(udev_new());
        UdevPtr<udev_enumerate> list(udev_enumerate_new(context.get()));
        udev_enumerate_add_match_subsystem(list.get(), "hidraw");
        udev_enumerate_scan_devices(list.get());
        for (udev_list_entry* e = udev_enumerate_get_list_entry(list.get()); e != nullptr;
             e = udev_list_entry_get_next(e)) {
            UdevPtr<udev_device> device(
                udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(e)));
            // Each hidraw node in the testbed is evaluated on its own and keyed by its sysname,
            // such as "hidraw0".
            if (device)
                result[udev_device_get_sysname(device.get())] = Evaluate(rules_, device.get());
        }
        return result;
    }

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<Line> rules_;
    // USB name to that device's sysfs path, so AddNode can reuse it as a parent.
    std::map<std::string, std::string> usbDevices_;
    // Gives every HID device a distinct name suffix across calls.
    std::size_t hidCount_ = 0;
};

TEST_F(PackagedUdevRule, TagsTheProtocolInterfaceOfEachSupportedDeviceOnly) {
    struct Node {
        const char* usb;
        uint16_t vendor, product;
        int interface;
        const char* hidraw;
        bool tagged;
    };
    const Node nodes[] = {
        {"1-1", 0x3A17, 0x6E21, 1, "hidraw0", true},   // keyboard: protocol and media keys
        {"1-1", 0x3A17, 0x6E21, 0, "hidraw1", false},  // keyboard: boot interface
        {"1-2", 0x2B54, 0x1D07, 3, "hidraw2", true},   // headset: its controls
        {"1-2", 0x2B54, 0x1D07, 0, "hidraw3", false},
        {"1-3", 0x3A17, 0x0001, 1, "hidraw4", false},  // another product of the vendor
        {"1-4", 0x046D, 0xC52B, 1, "hidraw5", false},  // another vendor
        {"1-5", 0x6E21, 0x3A17, 1, "hidraw6", false},  // the identifiers swapped
    };
    for (const Node& n : nodes) AddNode(n.usb, n.vendor, n.product, n.interface, n.hidraw);
    const std::map<std::string, Outcome> outcomes = Outcomes();
    // Equal sizes show every added node was found, each under its own hidraw name.
    ASSERT_EQ(outcomes.size(), std::size(nodes));
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.hidraw);
        const Outcome& outcome = outcomes.at(n.hidraw);
        EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();
        // uaccess must be present exactly on the nodes marked tagged.
        EXPECT_EQ(outcome.tags.count("uaccess") == 1, n.tagged);
        // At most one tag, so a tagged node carries uaccess alone.
        EXPECT_LE(outcome.tags.size(), 1u);
    }
}

// The evaluator itself: the same-parent rule and GOTO, on a rule made up here.
TEST_F(PackagedUdevRule, EvaluatorMatchesParentKeysOnOneDevice) {
    std::string error;
    // Replaces the packaged rule parsed in SetUp. idVendor lives on the USB device and
    // bInterfaceNumber on the interface, so no single device satisfies the second line, and only
    // "vendor" is set.
    rules_ = ParseRules(
        "SUBSYSTEM!=\"hidraw\", GOTO=\"end\"\n"
        "ATTRS{idVendor}==\"3a17\", ATTRS{bInterfaceNumber}==\"01\", TAG+=\"split\"\n"
        "ATTRS{idVendor}==\"3a17\", TAG+=\"vendor\"\n"
        "LABEL=\"end\"\n",
        error);
    ASSERT_TRUE(error.empty()) << error;
    AddNode("1-1", 0x3A17, 0x6E21, 1, "hidraw0");
    const Outcome outcome = Outcomes().at("hidraw0");
    EXPECT_EQ(outcome.tags, (std::set<std::string>{"vendor"}));
}

TEST(UdevRuleParser, RefusesWhatItCannotRead) {
    std::string error;
    EXPECT_TRUE(ParseRules("KERNEL==\"hidraw*\" TAG+=\"x\"\n", error).empty());
    EXPECT_NE(error.find("line 1"), std::string::npos);
}

}  // namespace

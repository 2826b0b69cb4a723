// logind's PrepareForSleep reaches the loop as the power messages the main
// window takes: suspend before the system sleeps, resume after. A stand-in
// for logind owns its name on the private session bus; signals from anyone
// else, or of another shape, are not taken for it.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QList>
#include <QVariant>
#include <cstdlib>

#include "dbus_support.h"
#include "platform/ipc/sleep_monitor.h"

namespace halvorn::ipc::dbus_test {
namespace {

// The power broadcast as the main window numbers it.
constexpr SleepMessages kPowerMessages{
    .message = 0x0218, .suspendWParam = 4, .resumeWParam = 18, .lParam = 0};

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A peer that owns logind's name and sends its signal.
class FakeLogind {
public:
    FakeLogind() : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kName)) {
        owns_ = connection_.isConnected() &&
                connection_.interface()->registerService(Q(kLogindService)).isValid() &&
                connection_.interface()->isServiceRegistered(Q(kLogindService));
    }
    ~FakeLogind() {
        connection_.interface()->unregisterService(Q(kLogindService));
        QDBusConnection::disconnectFromBus(kName);
    }

    bool Owns() const { return owns_; }

    bool Emit(const QVariant& argument) {
        QDBusMessage signal =
            QDBusMessage::createSignal(Q(kLogindPath), Q(kLogindManager), Q(kPrepareForSleep));
        signal.setArguments({argument});
        return connection_.send(signal);
    }

private:
    static constexpr const char* kName = "dbus-test-fake-logind";
    QDBusConnection connection_;
    bool owns_ = false;
};

class SleepMonitorTest : public BusTest {
protected:
    void SetUp() override {
        BusTest::SetUp();
        if (IsSkipped()) return;
        ::setenv(kLogindBusVariable, "session", 1);
    }
    void TearDown() override { ::unsetenv(kLogindBusVariable); }

    bool ReceivedCount(std::size_t count) {
        return recorder->RunUntil([&] { return recorder->received.size() >= count; });
    }
};

TEST_F(SleepMonitorTest, SuspendAndResumeArePostedInOrder) {
    FakeLogind logind;
    ASSERT_TRUE(logind.Owns());
    auto monitor = WatchSleep(*loop, recorder->id, kPowerMessages);
    ASSERT_TRUE(monitor->Watching());

    ASSERT_TRUE(logind.Emit(true));
    ASSERT_TRUE(ReceivedCount(1));
    ASSERT_TRUE(logind.Emit(false));
    ASSERT_TRUE(ReceivedCount(2));

    ASSERT_EQ(recorder->received.size(), 2u);
    EXPECT_EQ(recorder->received[0].message, kPowerMessages.message);
    EXPECT_EQ(recorder->received[0].wParam, kPowerMessages.suspendWParam);
    EXPECT_EQ(recorder->received[1].message, kPowerMessages.message);
    EXPECT_EQ(recorder->received[1].wParam, kPowerMessages.resumeWParam);
}

TEST_F(SleepMonitorTest, OnlyLogindsSignalOfItsOwnShapeCounts) {
    if (Gdbus().isEmpty()) GTEST_SKIP() << "gdbus is not installed";
    FakeLogind logind;
    ASSERT_TRUE(logind.Owns());
    auto monitor = WatchSleep(*loop, recorder->id, kPowerMessages);
    ASSERT_TRUE(monitor->Watching());

    // The same signal from a peer that does not own the name.
    Program stranger(Gdbus(), {"emit", "--session", "--object-path", Q(kLogindPath), "--signal",
                               Q(kLogindManager) + "." + Q(kPrepareForSleep), "true"});
    ASSERT_TRUE(recorder->RunUntil([&] { return stranger.Finished(); }));
    ASSERT_TRUE(stranger.ExitedWith(0)) << stranger.Err();
    // From the owner, but with a text for the flag.
    ASSERT_TRUE(logind.Emit(QStringLiteral("true")));
    recorder->Settle();
    EXPECT_TRUE(recorder->received.empty());

    // The watcher was listening all along.
    ASSERT_TRUE(logind.Emit(true));
    ASSERT_TRUE(ReceivedCount(1));
    EXPECT_EQ(recorder->received[0].wParam, kPowerMessages.suspendWParam);
}

TEST_F(SleepMonitorTest, WithoutTheBusNothingIsWatched) {
    ::setenv(kLogindBusVariable, "unix:path=/nonexistent/halvorn-test-bus", 1);
    auto monitor = WatchSleep(*loop, recorder->id, kPowerMessages);
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->Watching());
}

TEST_F(SleepMonitorTest, NothingIsPostedOnceTheMonitorIsGone) {
    FakeLogind logind;
    ASSERT_TRUE(logind.Owns());
    WatchSleep(*loop, recorder->id, kPowerMessages).reset();
    ASSERT_TRUE(logind.Emit(true));
    recorder->Settle();
    EXPECT_TRUE(recorder->received.empty());
}

}  // namespace
}  // namespace halvorn::ipc::dbus_test

#pragma once

// A PulseAudio server of the test's own, on a socket in a temporary folder,
// with the modules the test names; stopped with the object. Tools (pactl,
// paplay, parec, sox) run against it through Environment(); code in the
// test process reaches it through PULSE_SERVER, which Export sets.

#include <sys/prctl.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace halvorn::testing {

class SoundServer {
public:
    // The tool missing for a sound server and its clients, or empty.
    static std::string Missing() {
        for (const char* tool : {"pulseaudio", "pactl", "paplay", "parec", "sox"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) return tool;
        }
        return {};
    }

    // Starts the server with `modules` (module name and arguments each);
    // false when it does not answer in time.
    bool Start(const QStringList& modules) {
        if (!folder_.isValid()) return false;
        QStringList arguments{"-n",
                              "--daemonize=no",
                              "--exit-idle-time=-1",
                              "--use-pid-file=no",
                              "--system=false",
                              "--log-target=stderr",
                              "-L",
                              "module-native-protocol-unix auth-anonymous=1 socket=" + Socket()};
        for (const QString& module : modules) arguments << "-L" << module;
        server_.setProcessEnvironment(Environment());
        // A test that dies leaves no server behind.
        server_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        server_.start("pulseaudio", arguments);
        return WaitFor([this] { return Pactl({"info"}).has_value(); }, std::chrono::seconds(10));
    }

    ~SoundServer() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished(5000);
            }
        }
    }

    QString Folder() const { return folder_.path(); }
    qint64 Pid() const { return server_.processId(); }
    QString Socket() const { return folder_.path() + "/native"; }

    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SERVER", "unix:" + Socket());
        environment.insert("PULSE_RUNTIME_PATH", folder_.path());
        environment.insert("HOME", folder_.path());
        return environment;
    }

    // This process's own clients go to this server too.
    void Export() const {
        setenv("PULSE_SERVER", ("unix:" + Socket()).toUtf8().constData(), 1);
        setenv("PULSE_RUNTIME_PATH", folder_.path().toUtf8().constData(), 1);
    }

    // pactl's output, or none when it failed.
    std::optional<std::string> Pactl(const QStringList& arguments) const {
        QProcess pactl;
        pactl.setProcessEnvironment(Environment());
        pactl.start("pactl", arguments);
        if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit ||
            pactl.exitCode() != 0) {
            return std::nullopt;
        }
        return pactl.readAllStandardOutput().toStdString();
    }

    // A 48 kHz mono sound file of sox `synth` arguments.
    QString Tone(const QString& name, const QStringList& synth) const {
        const QString path = folder_.path() + "/" + name + ".wav";
        QProcess sox;
        sox.start("sox",
                  QStringList{"-n", "-r", "48000", "-c", "1", "-b", "16", path, "synth"} + synth);
        sox.waitForFinished(10000);
        return path;
    }

    static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return condition();
    }

private:
    QTemporaryDir folder_;
    QProcess server_;
};

}  // namespace halvorn::testing

/*
 * Exchanges newline-terminated compact JSON objects with the hub over a local stream socket and
 * can pass file descriptors alongside them with SCM_RIGHTS. DefaultSocketPath and ConnectHubSocket
 * find and connect the socket. Send writes one line before a deadline. Receive alternates
 * TakeMessage, which works on bytes already buffered, with Fill, which pulls more from the socket,
 * until a whole line is there. Received descriptors queue in fds_ and are handed out one per
 * message in arrival order. InterfaceToJson and InterfaceFromJson map a VirtualInterface to and
 * from a message, with the descriptor as hex text.
 */
#include "platform/hid/hub_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <json/reader.h>
#include <json/writer.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/hid/hex_text.h"

namespace halvorn::hid {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

int RemainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A passed deadline clamps to 0, so poll returns at once instead of treating a negative value
    // as an endless wait.
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Empty indentation puts the whole message on one line. That matters because the newline is
    // the only message delimiter.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace

std::string DefaultSocketPath() {
    // Lookup order: the explicit variable, then the runtime directory, then a per-user name under
    // /tmp.
    if (const char* path = std::getenv("HALVORN_VDEV_SOCKET"); path && *path) return path;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return std::string(runtime) + "/halvorn-vdev.sock";
    }
    return "/tmp/halvorn-vdev-" + std::to_string(::getuid()) + ".sock";
}

UniqueFd ConnectHubSocket(const std::string& path, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold a terminating zero. The zeroed address supplies it after the memcpy.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "socket path is empty or too long: " + path;
        return {};
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        error = std::string("socket: ") + std::strerror(errno);
        return {};
    }
    // A local connect does not wait: it succeeds or is refused at once.
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "no halvorn-vdev server at " + path + ": " + std::strerror(errno);
        return {};
    }
    return fd;
}

HubChannel::HubChannel(UniqueFd fd) : fd_(std::move(fd)) {}

bool HubChannel::Send(const Json::Value& message, int passFd, int timeoutMs) {
    std::string line = CompactJson(message);
    line.push_back('\n');
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t sent = 0;
    // With no descriptor to pass, it counts as already sent. Otherwise it rides on the first
    // sendmsg and is marked sent once any bytes go out, so later partial sends do not repeat it.
    bool fdSent = passFd < 0;
    while (sent < line.size()) {
        pollfd p{fd_.Get(), POLLOUT, 0};
        int ready = ::poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout (poll returns 0), error or hangup ends the send with false.
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;

        iovec io{line.data() + sent, line.size() - sent};
        msghdr header{};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
        if (!fdSent) {
            header.msg_control = control.data();
            header.msg_controllen = control.size();
            cmsghdr* cmsg = CMSG_FIRSTHDR(&header);
            cmsg->cmsg_level = SOL_SOCKET;
            cmsg->cmsg_type = SCM_RIGHTS;
            cmsg->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(cmsg), &passFd, sizeof(int));
        }
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error here instead of a SIGPIPE.
        ssize_t n = ::sendmsg(fd_.Get(), &header, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            // A would-block or interrupted send goes back to poll with whatever time remains.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;
        }
        sent += static_cast<std::size_t>(n);
        fdSent = true;
    }
    return true;
}

HubChannel::Status HubChannel::Fill() {
    std::string chunk(kReadChunk, '\0');
    iovec io{chunk.data(), chunk.size()};
    msghdr header{};
    header.msg_iov = &io;
    header.msg_iovlen = 1;
    // Room for up to four descriptors in one receive.
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * 4)> control{};
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec as they arrive.
    ssize_t n = ::recvmsg(fd_.Get(), &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return Status::Timeout;
        return errno == ECONNRESET ? Status::Closed : Status::Error;
    }
    for (cmsghdr* cmsg = CMSG_FIRSTHDR(&header); cmsg; cmsg = CMSG_NXTHDR(&header, cmsg)) {
        if (cmsg->cmsg_level != SOL_SOCKET || cmsg->cmsg_type != SCM_RIGHTS) continue;
        // The payload length divided by int size gives the descriptor count; two descriptors give
        // (CMSG_LEN(8) - CMSG_LEN(0)) / 4 = 2.
        std::size_t count = (cmsg->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(cmsg) + i * sizeof(int), sizeof(int));
            // Descriptors are queued before the n == 0 check, so those arriving with the close are
            // still taken in.
            fds_.emplace_back(fd);
        }
    }
    if (n == 0) return Status::Closed;
    buffer_.append(chunk.data(), static_cast<std::size_t>(n));
    return Status::Message;
}

HubChannel::Status HubChannel::TakeMessage(Json::Value& message, UniqueFd* passedFd) {
    std::size_t end = buffer_.find('\n');
    if (end == std::string::npos) {
        // Without a complete line, Timeout means "need more bytes", which makes Receive poll. An
        // overlong partial line is reported instead of growing forever.
        return buffer_.size() > kMaxMessageSize ? Status::TooLong : Status::Timeout;
    }
    std::string line = buffer_.substr(0, end);
    buffer_.erase(0, end + 1);

    UniqueFd fd;
    // The oldest queued descriptor pairs with this message, whatever its content.
    if (!fds_.empty()) {
        fd = std::move(fds_.front());
        fds_.pop_front();
    }
    if (passedFd) *passedFd = std::move(fd);

    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Cleared first so that a failed parse leaves no earlier content. Valid JSON that is not an
    // object, such as "[1]", counts as BadJson.
    message = Json::Value();
    if (!reader->parse(line.data(), line.data() + line.size(), &message, &errors) ||
        !message.isObject()) {
        return Status::BadJson;
    }
    return Status::Message;
}

HubChannel::Status HubChannel::Receive(Json::Value& message, UniqueFd* passedFd, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Status taken = TakeMessage(message, passedFd);
        // A message, BadJson or TooLong returns without touching the socket, so lines already
        // buffered are served before any poll.
        if (taken != Status::Timeout) return taken;
        pollfd p{fd_.Get(), POLLIN, 0};
        int ready = ::poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Status::Error;
        if (ready == 0) return Status::Timeout;
        Status filled = Fill();
        // Fill's Timeout (nothing readable after all) and Message both loop back to TakeMessage.
        if (filled == Status::Closed || filled == Status::Error) return filled;
    }
}

Json::Value InterfaceToJson(const VirtualInterface& interface) {
    Json::Value json(Json::objectValue);
    json["device"] = interface.device;
    json["interface"] = interface.interfaceNumber;
    json["vendorId"] = interface.attributes.vendorId;
    json["productId"] = interface.attributes.productId;
    json["version"] = interface.attributes.version;
    json["reportDescriptor"] = HexText(interface.reportDescriptor);
    return json;
}

bool InterfaceFromJson(const Json::Value& json, VirtualInterface& interface) {
    // Only device, interface and reportDescriptor are required. The three 16-bit attributes are
    // optional.
    if (!json.isObject() || !json["device"].isString() || !json["interface"].isInt() ||
        !json["reportDescriptor"].isString()) {
        return false;
    }
    auto descriptor = ParseHexText(json["reportDescriptor"].asString());
    if (!descriptor) return false;
    auto word = [&json](const char* key) {
        const Json::Value& v = json[key];
        // A missing, negative or too large value becomes 0 rather than failing; 70000 gives 0.
        return static_cast<uint16_t>(v.isUInt() && v.asUInt() <= 0xFFFF ? v.asUInt() : 0);
    };
    // `interface` is written only after every check has passed, so a rejected message leaves it
    // unchanged.
    interface.device = json["device"].asString();
    interface.interfaceNumber = json["interface"].asInt();
    interface.attributes = {word("vendorId"), word("productId"), word("version")};
    interface.reportDescriptor = std::move(*descriptor);
    return true;
}

}  // namespace halvorn::hid

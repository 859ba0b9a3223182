// Starts a program and watches the X screen from outside it until a viewable top-level window
// with the given title shows more than one colour, that is, until the program has painted it
// (the screen's root is black, and a mapped window not painted yet shows that black). Prints the
// time from the start to that moment, the program's VmHWM then, and how long one look at the
// screen took; then ends the program with SIGTERM.
//
// Usage: first_paint TITLE PROGRAM [ARGUMENTS...]     (DISPLAY names the screen)
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::string WindowName(xcb_connection_t* connection, xcb_window_t window)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr),
        &std::free);
    if (!reply)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

// Whether a viewable top-level window with this title holds more than one colour.
bool Painted(xcb_connection_t* connection, xcb_window_t root, const std::string& title)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr),
                                       &std::free);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
            &std::free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || WindowName(connection, window) != title)
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
        if (!geometry)
            continue;
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                              geometry->height, ~0u),
                                nullptr),
            &std::free);
        if (!image)
            continue;
        // 32 bits a pixel at depth 24: compare the colour bytes of every pixel with the first.
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
        const int count = xcb_get_image_data_length(image.get()) / 4;
        for (int p = 1; p < count; ++p) {
            if ((pixels[p] & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu))
                return true;
        }
    }
    return false;
}

long PeakRssKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_paint TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string title = argv[1];
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "first_paint: cannot connect to the X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[2], argv + 2);
        std::perror("first_paint: exec");
        _exit(127);
    }
    if (pid < 0) {
        std::perror("first_paint: fork");
        return 2;
    }

    int looks = 0;
    Clock::duration looking{};
    bool painted = false;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        const Clock::time_point before = Clock::now();
        painted = Painted(connection, root, title);
        looking += Clock::now() - before;
        ++looks;
        if (painted || waitpid(pid, nullptr, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const long rss = PeakRssKib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    xcb_disconnect(connection);
    if (!painted) {
        std::fprintf(stderr, "first_paint: no painted window titled \"%s\"\n", title.c_str());
        return 1;
    }
    std::printf("first_paint_ms %.1f peak_rss_kib %ld look_ms %.2f\n", ms, rss,
                std::chrono::duration<double, std::milli>(looking).count() / looks);
    return 0;
}

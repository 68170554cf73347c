/* vela-test-pointer: pointer input for a wlroots compositor through its
 * virtual-pointer protocol (zwlr_virtual_pointer_manager_v1), so end-to-end
 * tests can point and click on a real Wayland desktop.
 *
 *   vela-test-pointer WIDTH HEIGHT
 *
 * reads one step a line from standard input and answers each with "ok" once
 * the compositor has taken it (a round trip), or "error ..." for a line it
 * does not understand:
 *
 *   move X Y | click BUTTON | press BUTTON | release BUTTON     (left, right, middle)
 *
 * WIDTH × HEIGHT is the desktop's size; X Y are desktop pixels. It stays one
 * pointer device until standard input ends: a device that comes and goes
 * with each step would make the compositor take the pointer away from the
 * clients every time. Exit 1 when the compositor has no virtual pointers or
 * goes away, 2 for bad usage. The interface tables are written out here (they
 * are what wayland-scanner would generate from the protocol's description). */
#include <wayland-client.h>

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

extern const struct wl_interface zwlr_virtual_pointer_v1_interface;

static const struct wl_interface *create_types[] = {&wl_seat_interface, &zwlr_virtual_pointer_v1_interface};
static const struct wl_interface *no_types[8];

static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
    {"destroy", "", no_types},
};
const struct wl_interface zwlr_virtual_pointer_manager_v1_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, NULL,
};

static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},
    {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},
    {"axis", "uuf", no_types},
    {"frame", "", no_types},
    {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},
    {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const struct wl_interface zwlr_virtual_pointer_v1_interface = {
    "zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, NULL,
};

enum { MANAGER_CREATE = 0, MANAGER_DESTROY = 1 };
enum { POINTER_MOTION_ABSOLUTE = 1, POINTER_BUTTON = 2, POINTER_FRAME = 4, POINTER_DESTROY = 8 };

static struct wl_seat *seat;
static struct wl_proxy *manager;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    (void)version;
    if (!seat && strcmp(interface, wl_seat_interface.name) == 0)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static int button_code(const char *name)
{
    if (strcmp(name, "left") == 0)
        return BTN_LEFT;
    if (strcmp(name, "right") == 0)
        return BTN_RIGHT;
    if (strcmp(name, "middle") == 0)
        return BTN_MIDDLE;
    return -1;
}

static void button(struct wl_proxy *pointer, int code, uint32_t state)
{
    wl_proxy_marshal(pointer, POINTER_BUTTON, now_ms(), (uint32_t)code, state);
    wl_proxy_marshal(pointer, POINTER_FRAME);
}

static int usage(void)
{
    fprintf(stderr, "usage: vela-test-pointer WIDTH HEIGHT < steps\n");
    return 2;
}

/* One step; 0 done, -1 not understood. */
static int step(struct wl_proxy *pointer, const char *line, long width, long height)
{
    char verb[16], name[16];
    long x, y;
    if (sscanf(line, "move %ld %ld", &x, &y) == 2) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return -1;
        wl_proxy_marshal(pointer, POINTER_MOTION_ABSOLUTE, now_ms(), (uint32_t)x, (uint32_t)y, (uint32_t)width,
                         (uint32_t)height);
        wl_proxy_marshal(pointer, POINTER_FRAME);
        return 0;
    }
    if (sscanf(line, "%15s %15s", verb, name) != 2)
        return -1;
    const int code = button_code(name);
    const int press = strcmp(verb, "press") == 0, release = strcmp(verb, "release") == 0;
    if (code < 0 || !(press || release || strcmp(verb, "click") == 0))
        return -1;
    if (!release)
        button(pointer, code, WL_POINTER_BUTTON_STATE_PRESSED);
    if (!press)
        button(pointer, code, WL_POINTER_BUTTON_STATE_RELEASED);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3)
        return usage();
    const long width = strtol(argv[1], NULL, 10), height = strtol(argv[2], NULL, 10);
    if (width <= 0 || height <= 0)
        return usage();

    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "vela-test-pointer: no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!manager) {
        fprintf(stderr, "vela-test-pointer: the compositor offers no virtual pointer\n");
        wl_display_disconnect(display);
        return 1;
    }
    struct wl_proxy *pointer = wl_proxy_marshal_constructor(manager, MANAGER_CREATE,
                                                            &zwlr_virtual_pointer_v1_interface, seat, NULL);
    if (wl_display_roundtrip(display) < 0)
        return 1;
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("ready\n");

    int status = 0;
    char line[128];
    while (status == 0 && fgets(line, sizeof line, stdin)) {
        if (step(pointer, line, width, height) != 0) {
            printf("error: %s", line);
            continue;
        }
        if (wl_display_roundtrip(display) < 0)
            status = 1;
        else
            printf("ok\n");
    }
    wl_proxy_marshal(pointer, POINTER_DESTROY);
    wl_proxy_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}

/* count_frames WINDOW_ID: prints a line "COUNT SERVER_MS" for each picture the
 * window shows, as it comes, until the window is gone.
 * count_frames WINDOW_ID FRAMES: returns once the window has shown FRAMES
 * pictures drawn after the X server took this call's request; status 3 when the
 * window is gone first.
 *
 * The X server's DAMAGE extension reports every drawing into the window, and
 * the game draws each frame into it once, at its buffer swap, so the pictures
 * are the game's frames, and the times the X server's clock, in milliseconds.
 * Input sent before this starts (xdotool waits for the server to take it) is
 * therefore older than every frame it counts.
 *
 * Only Xlib is needed: the two DAMAGE requests are sent by hand, as the
 * extension's own client library would send them. */
#include <stdio.h>
#include <stdlib.h>

#include <X11/Xlibint.h>
#include <X11/extensions/damageproto.h>

static int damage_opcode;
static int damage_event;

/* A DAMAGE report as Xlib hands it over: only what is counted. */
typedef struct {
    int type;
    unsigned long serial;
    Bool send_event;
    Display *display;
    Window window;
    Time timestamp;
    Bool more; /* more rectangles of the same drawing follow */
} DamageReport;

static Bool wire_to_report(Display *display, XEvent *event, xEvent *wire) {
    const xDamageNotifyEvent *notify = (const xDamageNotifyEvent *)wire;
    DamageReport *report = (DamageReport *)event;
    report->type = notify->type & 0x7f;
    report->serial = _XSetLastRequestRead(display, (xGenericReply *)wire);
    report->send_event = (notify->type & 0x80) != 0;
    report->display = display;
    report->window = notify->drawable;
    report->timestamp = notify->timestamp;
    report->more = (notify->level & DamageNotifyMore) != 0;
    return True;
}

/* GetReq and SyncHandle name the connection "dpy". */
/* A window gone before it could be watched is a window gone: status 3. */
static int on_error(Display *display, XErrorEvent *error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) exit(3);
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    fprintf(stderr, "count_frames: %s\n", text);
    exit(1);
}

static Bool query_version(Display *dpy) {
    xDamageQueryVersionReq *req;
    xDamageQueryVersionReply reply;
    LockDisplay(dpy);
    GetReq(DamageQueryVersion, req);
    req->reqType = (CARD8)damage_opcode;
    req->damageReqType = X_DamageQueryVersion;
    req->majorVersion = DAMAGE_MAJOR;
    req->minorVersion = DAMAGE_MINOR;
    const Status ok = _XReply(dpy, (xReply *)&reply, 0, xTrue);
    UnlockDisplay(dpy);
    SyncHandle();
    return ok && reply.majorVersion >= 1;
}

static void create_damage(Display *dpy, Window window) {
    xDamageCreateReq *req;
    LockDisplay(dpy);
    GetReq(DamageCreate, req);
    req->reqType = (CARD8)damage_opcode;
    req->damageReqType = X_DamageCreate;
    req->damage = (CARD32)XAllocID(dpy);
    req->drawable = (CARD32)window;
    req->level = XDamageReportRawRectangles;
    UnlockDisplay(dpy);
    SyncHandle();
}

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: count_frames WINDOW_ID [FRAMES]\n");
        return 2;
    }
    const unsigned long wanted = argc == 3 ? strtoul(argv[2], NULL, 10) : 0;
    if (argc == 3 && wanted == 0) {
        fprintf(stderr, "count_frames: FRAMES is a whole number above 0\n");
        return 2;
    }
    Display *display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "count_frames: cannot open the display\n");
        return 1;
    }
    int first_error;
    if (!XQueryExtension(display, DAMAGE_NAME, &damage_opcode, &damage_event, &first_error) ||
        !query_version(display)) {
        fprintf(stderr, "count_frames: the X server has no DAMAGE extension\n");
        return 1;
    }
    XESetWireToEvent(display, damage_event + XDamageNotify, wire_to_report);
    XSetErrorHandler(on_error);

    const Window window = (Window)strtoul(argv[1], NULL, 0);
    XSelectInput(display, window, StructureNotifyMask);
    create_damage(display, window);
    XSync(display, False);

    unsigned long frames = 0;
    while (wanted == 0 || frames < wanted) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
            XCloseDisplay(display);
            return wanted == 0 ? 0 : 3;
        }
        if (event.type != damage_event + XDamageNotify) continue;
        const DamageReport *report = (const DamageReport *)&event;
        if (report->more) continue; /* one drawing, several rectangles: one frame */
        ++frames;
        if (wanted == 0) {
            printf("%lu %lu\n", frames, (unsigned long)report->timestamp);
            fflush(stdout);
        }
    }
    XCloseDisplay(display);
    return 0;
}

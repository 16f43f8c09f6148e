// Loaded into the application with LD_PRELOAD, as any program of the user may do: before the application's own
// code runs, it connects to the filter's control socket from inside the application's process and asks for what
// only the application may ask. TC_E2E_PRELOAD_SOCKET names the socket; TC_E2E_PRELOAD_OP is "rules" (replace
// the rules with none) or "register" (register as the decision channel). It prints what the filter did and ends
// the process. Without those variables it does nothing.

#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

static int sendWithDescriptor(int fd, const char* message, int descriptor)
{
    char control[CMSG_SPACE(sizeof(int))];
    memset(control, 0, sizeof control);
    struct iovec iov = {(void*)message, strlen(message)};
    struct msghdr m;
    memset(&m, 0, sizeof m);
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    struct cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &descriptor, sizeof descriptor);
    return sendmsg(fd, &m, MSG_NOSIGNAL) >= 0;
}

__attribute__((constructor)) static void takeOver(void)
{
    const char* path = getenv("TC_E2E_PRELOAD_SOCKET");
    const char* op = getenv("TC_E2E_PRELOAD_OP");
    if (!path || !op) return;
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    struct sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, path, sizeof addr.sun_path - 1);
    if (connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) {
        printf("preload cannot connect\n");
        fflush(stdout);
        _exit(0);
    }
    if (!strcmp(op, "rules")) {
        const int file = memfd_create("rules", MFD_CLOEXEC);
        if (write(file, "[]", 2) != 2 || !sendWithDescriptor(fd, "{\"op\":\"replaceRules\"}", file)) _exit(1);
        struct pollfd p = {fd, POLLIN, 0};
        char answer[4097];
        ssize_t n = 0;
        if (poll(&p, 1, 30000) == 1) n = recv(fd, answer, sizeof answer - 1, MSG_DONTWAIT);
        answer[n > 0 ? n : 0] = '\0';
        printf("preload answer %s\n", n > 0 ? answer : "none");
    } else {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0 ||
            !sendWithDescriptor(fd, "{\"op\":\"registerDecisionEndpoint\"}", pair[1]))
            _exit(1);
        close(pair[1]);
        // Taken, the filter keeps its end open; refused, it closes it.
        struct pollfd p = {pair[0], POLLRDHUP, 0};
        printf("preload register %s\n", poll(&p, 1, 10000) == 1 ? "refused" : "taken");
    }
    fflush(stdout);
    _exit(0);
}

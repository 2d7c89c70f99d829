// udp_echo ADDR PORT: sends every datagram straight back to its sender. The plain-socket
// partner of the link benchmark's raw ping-pong; runs on the LAN side of the virtual LAN.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: udp_echo ADDR PORT\n");
        return 2;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_port = htons(uint16_t(std::atoi(argv[2])));
    if (fd < 0 || inet_pton(AF_INET, argv[1], &me.sin_addr) != 1
        || bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
        std::perror("udp_echo");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char buf[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            continue;
        sendto(fd, buf, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
}

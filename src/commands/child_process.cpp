#include "commands/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <utility>

extern char** environ;

namespace {

double restante(std::chrono::steady_clock::time_point fim) {
    return std::chrono::duration<double>(fim - std::chrono::steady_clock::now()).count();
}

}  // namespace

ChildProcess ChildProcess::start(const std::vector<std::string>& arguments) {
    ChildProcess child;
    if (arguments.empty()) return child;
    int entrada[2], saida[2];
    if (pipe2(entrada, O_CLOEXEC) != 0) return child;
    if (pipe2(saida, O_CLOEXEC) != 0) {
        close(entrada[0]);
        close(entrada[1]);
        return child;
    }
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_adddup2(&acoes, entrada[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&acoes, saida[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int erro = posix_spawn(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(entrada[0]);
    close(saida[1]);
    if (erro != 0) {
        close(entrada[1]);
        close(saida[0]);
        return child;
    }
    child.pid_ = pid;
    child.in_ = entrada[1];
    child.out_ = saida[0];
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    if (running()) kill();
    pid_ = std::exchange(other.pid_, -1);
    in_ = std::exchange(other.in_, -1);
    out_ = std::exchange(other.out_, -1);
    ended_ = std::exchange(other.ended_, false);
    buffer_ = std::move(other.buffer_);
    return *this;
}

ChildProcess::~ChildProcess() {
    if (running()) kill();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

bool ChildProcess::writeLine(const std::string& line) {
    if (in_ < 0) return false;
    const std::string texto = line + "\n";
    size_t escrito = 0;
    // A child that ended makes the write fail instead of raising SIGPIPE.
    const sighandler_t anterior = signal(SIGPIPE, SIG_IGN);
    while (escrito < texto.size()) {
        const ssize_t n = ::write(in_, texto.data() + escrito, texto.size() - escrito);
        if (n <= 0) break;
        escrito += static_cast<size_t>(n);
    }
    signal(SIGPIPE, anterior);
    return escrito == texto.size();
}

bool ChildProcess::pump() {
    if (out_ < 0 || ended_) return false;
    char bloco[4096];
    while (true) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) return true;
        const ssize_t n = ::read(out_, bloco, sizeof bloco);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(bloco, static_cast<size_t>(n));
    }
}

std::optional<std::string> ChildProcess::readLine(double seconds) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(seconds));
    while (true) {
        if (const size_t quebra = buffer_.find('\n'); quebra != std::string::npos) {
            std::string linha = buffer_.substr(0, quebra);
            buffer_.erase(0, quebra + 1);
            return linha;
        }
        if (out_ < 0 || ended_) return std::nullopt;
        const double falta = restante(fim);
        if (falta <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(falta * 1000) + 1) > 0 && !pump() && buffer_.find('\n') == std::string::npos)
            return std::nullopt;
    }
}

std::string ChildProcess::readAll(double seconds) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(seconds));
    while (!ended_ && out_ >= 0 && restante(fim) > 0) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(restante(fim) * 1000) + 1) > 0) pump();
    }
    return std::exchange(buffer_, std::string());
}

int ChildProcess::wait(double seconds) {
    if (!running()) return -1;
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(seconds));
    int status = 0;
    while (true) {
        pump();
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (r < 0) {
            pid_ = -1;
            return -1;
        }
        if (restante(fim) <= 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10000);
    }
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void ChildProcess::kill() {
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

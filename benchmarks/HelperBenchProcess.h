/*
 * Starts a command with its standard input and output on pipes, lets the caller feed it and count
 * lines or collect text, then reaps it. Both ways of reading share one buffer, so text that
 * arrived behind the last counted line is still there for the next read. A child that works until
 * its input ends needs closeInput before readAll or wait, or both sides wait for each other.
 */
#pragma once

// A child process on pipes for the helper benchmarks: spawned, fed, read and reaped without any
// test framework.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace torvik::bench {

class Child {
public:
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extraEnvironment) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe2");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipes are close-on-exec; dup2 clears that flag on the copies, so the child keeps 0 and
    // 1 but not the original descriptors.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    std::vector<char*> args;
    for (const auto& a : argv) {
      args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // Going through a map lets an extra variable replace an inherited one instead of appearing
    // twice.
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const auto equals = text.find('=');
      environment[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    for (const auto& [key, value] : extraEnvironment) {
      environment[key] = value;
    }
    std::vector<std::string> envText;
    for (const auto& [key, value] : environment) {
      envText.push_back(key + "=" + value);
    }
    // Pointers are taken only once envText is complete, since its growth could move the strings.
    std::vector<char*> env;
    for (auto& e : envText) {
      env.push_back(e.data());
    }
    env.push_back(nullptr);
    const int result = ::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), env.data());
    // The parent then drops the child's ends: holding the output's write end open would keep reads
    // from ever seeing the end.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    m_input = input[1];
    m_output = output[0];
    if (result != 0) {
      throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(result));
    }
  }

  ~Child() {
    closeInput();
    if (m_output >= 0) {
      ::close(m_output);
    }
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void write(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t n = ::write(m_input, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        throw std::runtime_error("write failed");
      }
      // A pipe may accept only part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void closeInput() {
    if (m_input >= 0) {
      ::close(m_input);
      m_input = -1;
    }
  }

  /// Reads until `lines` more line feeds have arrived; returns the bytes read.
  std::size_t readLines(std::size_t lines) {
    std::size_t total = 0;
    while (lines > 0) {
      if (m_start == m_end) {
        const ssize_t n = ::read(m_output, m_buffer, sizeof m_buffer);
        if (n < 0 && errno == EINTR) {
          continue;
        }
        if (n <= 0) {
          throw std::runtime_error("output ended early");
        }
        m_start = 0;
        m_end = static_cast<std::size_t>(n);
      }
      // With "ab\ncd" buffered, the line feed at index 2 gives stop 3: three bytes are counted and
      // "cd" stays for later. Without a line feed, the whole remainder is counted and the next
      // round reads more.
      const void* found = std::memchr(m_buffer + m_start, '\n', m_end - m_start);
      const std::size_t stop =
          found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - m_buffer) + 1 : m_end;
      total += stop - m_start;
      m_start = stop;
      if (found != nullptr) {
        --lines;
      }
    }
    return total;
  }

  /// Reads standard output to its end.
  std::string readAll() {
    std::string all(m_buffer + m_start, m_end - m_start);
    m_start = m_end = 0;
    for (;;) {
      const ssize_t n = ::read(m_output, m_buffer, sizeof m_buffer);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return all;
      }
      all.append(m_buffer, static_cast<std::size_t>(n));
    }
  }

  int wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Keeps the destructor from signalling a process ID that has been reaped and may be reused.
    m_pid = -1;
    return status;
  }

private:
  pid_t m_pid = -1;
  int m_input = -1;
  int m_output = -1;
  char m_buffer[1 << 20];
  // Unread bytes are those from m_start up to, but excluding, m_end; equal values mean the buffer
  // is empty.
  std::size_t m_start = 0;
  std::size_t m_end = 0;
};

} // namespace torvik::bench

#pragma once

// Runs the built jetstack executable (JETSTACK_EXECUTABLE).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace apptest {

struct RunResult {
  int exitCode = -1;   // -1 when it did not exit by itself
  std::string output;  // stdout and stderr together
};

// Arguments go to the executable as they are, with no shell in between; stdin is /dev/null.
inline RunResult RunJetstack(const std::vector<std::string>& arguments) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    const int input = open("/dev/null", O_RDONLY);
    dup2(input, STDIN_FILENO);
    close(pipeEnds[0]);
    std::vector<char*> argv{const_cast<char*>(JETSTACK_EXECUTABLE)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(JETSTACK_EXECUTABLE, argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  RunResult run;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace apptest

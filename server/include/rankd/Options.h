// bellory-rankd's command line.
#pragma once

#include <rankd/HttpServer.h>
#include <rankd/Service.h>

#include <optional>
#include <string>
#include <vector>

namespace rankd {

struct CommandLine {
    std::string db;
    std::string host = "127.0.0.1";
    int port = 8080;
    ServiceOptions service;
    HttpOptions http;
    bool help = false;
};

// The options of args (without the program name), or nullopt with `error` saying
// what is wrong. Never repeats --db's value: it may hold a password.
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

extern const char* const kUsage;

}  // namespace rankd

#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// Puts the process into another local time zone for one test and restores it afterwards.
class LocalZoneGuard {
public:
    explicit LocalZoneGuard(const char* zone) {
        if (const char* current = std::getenv("TZ")) {
            had = true;
            saved = current;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~LocalZoneGuard() {
        if (had)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    LocalZoneGuard(const LocalZoneGuard&) = delete;
    LocalZoneGuard& operator=(const LocalZoneGuard&) = delete;

private:
    std::string saved;
    bool had = false;
};

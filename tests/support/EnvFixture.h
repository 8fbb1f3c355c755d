// Environment variables a test sets for its own length: ScopedEnv sets (or, with
// null, removes) one and puts back what was there; ScratchRuntimeDir points
// XDG_RUNTIME_DIR at a fresh folder, where the single-instance lock and socket go.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "support/ScratchDir.h"

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class ScratchRuntimeDir {
public:
    const std::string& Path() const { return dir_.Path(); }

private:
    ScratchDir dir_;
    ScopedEnv env_{"XDG_RUNTIME_DIR", dir_.Path().c_str()};
};

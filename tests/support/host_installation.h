// A fresh installation in a temporary folder, activated on its own host
// context, with a recording message port. For tests of every area.
#pragma once

#include <Q6Aft/frame/host.h>
#include <Q6Host/installation.h>
#include <Q6Host/message_port.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class TempInstallation {
 public:
  explicit TempInstallation(const q6host::InstallOptions& options = {}) {
    std::string pattern = ::testing::TempDir() + "q6inst-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    dir = made;
    q6host::writeInstallation(dir, options);
    activate();
  }
  ~TempInstallation() {
    q6host::deactivate();
    q6host::setMessagePort(nullptr);
    Q_Global::SetActive(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  TempInstallation(const TempInstallation&) = delete;
  TempInstallation& operator=(const TempInstallation&) = delete;

  // Reloads host.json (after a test changed it) and installs a fresh port.
  void activate() {
    q6host::activate(dir, context);
    port = std::make_shared<q6host::RecordingPort>();
    q6host::setMessagePort(port);
  }

  std::filesystem::path dir;
  Q_Global context;
  std::shared_ptr<q6host::RecordingPort> port;
};

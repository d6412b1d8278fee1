// Who may use the web view: the users of the installation, their passwords
// kept as argon2id hashes in <home>/web-users.json (mode 0600), and the
// random tokens of sessions and forms.
#pragma once

#include <q6web/serve.h>

#include <filesystem>
#include <optional>
#include <string>

namespace q6web {

std::filesystem::path usersFile(const std::filesystem::path& home);
bool haveUsers(const std::filesystem::path& home);
// The user's role when the password is right.
std::optional<Role> checkPassword(const std::filesystem::path& home, const std::string& name,
                                  const std::string& password);

// 32 random bytes as hex.
std::string randomToken();
// Compares in constant time.
bool sameToken(const std::string& a, const std::string& b);

}  // namespace q6web

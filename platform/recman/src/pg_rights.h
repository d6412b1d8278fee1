// The rights a workstation's role needs on the server's schema: one table,
// so that a table or sequence added to the schema adds its line here, and
// the check when a workstation connects names what is missing.
#pragma once

#include "pg_conn.h"

#include <string>

namespace recman::detail {

struct RequiredGrant {
  const char* object;
  bool sequence;          // a sequence (has_sequence_privilege), else a table
  const char* privileges;  // comma-separated, each checked on its own
};

inline constexpr RequiredGrant kRequiredGrants[] = {
    {"recman_format", false, "SELECT"},
    {"recman_files", false, "SELECT, INSERT, UPDATE, DELETE"},
    {"recman_records", false, "SELECT, INSERT, UPDATE, DELETE"},
    {"recman_keys", false, "SELECT, INSERT, UPDATE, DELETE"},
    {"recman_ids", true, "USAGE"},
    {"recman_files_id_seq", true, "USAGE"},
    {"recman_shared", false, "SELECT, INSERT, UPDATE, DELETE"},
    {"recman_shared_holds", false, "SELECT, INSERT, UPDATE, DELETE"},
    {"recman_shared_holds_id_seq", true, "USAGE"},
};

// 0 when the connection's role holds every required grant; otherwise 46
// and `why` names each grant missing and the statement that gives it.
Status checkRights(PgConn& conn, std::string& why);

}  // namespace recman::detail

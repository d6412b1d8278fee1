/*
 * Checks with a single query that the connected role holds each grant in kRequiredGrants. The
 * table is flattened into one row per object and privilege, the server sends back only the rows
 * that are missing, and these are gathered per object into a message that also spells out the
 * GRANT statements to run.
 */
#include "pg_rights.h"

#include <map>
#include <vector>

namespace recman::detail {

namespace {

std::vector<std::string> split(const char* list) {
  std::vector<std::string> out;
  std::string cur;
  for (const char* p = list;; ++p) {
    // The closing null is handled like a comma, so the last item is flushed too. "SELECT, INSERT"
    // gives two trimmed items; blank items are dropped.
    if (*p == ',' || *p == 0) {
      size_t a = cur.find_first_not_of(' '), b = cur.find_last_not_of(' ');
      if (a != std::string::npos) out.push_back(cur.substr(a, b - a + 1));
      cur.clear();
      if (!*p) break;
    } else {
      cur += *p;
    }
  }
  return out;
}

}  // namespace

Status checkRights(PgConn& conn, std::string& why) {
  // One round trip: a row per grant missing. The names are this program's
  // own constants, never input.
  std::string values;
  for (const RequiredGrant& g : kRequiredGrants)
    for (const std::string& priv : split(g.privileges)) {
      if (!values.empty()) values += ", ";
      values += std::string("('") + g.object + "', " + (g.sequence ? "true" : "false") + ", '" + priv + "')";
    }
  PgResult r;
  // quote_ident returns the role ready to be pasted into the GRANT text below.
  std::string sql = "SELECT quote_ident(current_user), g.o, g.p FROM (VALUES " + values +
                    ") AS g(o, s, p) WHERE NOT CASE WHEN g.s THEN has_sequence_privilege(g.o, g.p) "
                    "ELSE has_table_privilege(g.o, g.p) END";
  if (Status st = conn.exec(sql, &r)) {
    why = conn.error();
    return st;
  }
  if (r.rows() == 0) return status::ok;
  std::string role = r.text(0, 0);
  std::map<std::string, std::string> missing;  // object -> privileges, in the table's order below
  for (int i = 0; i < r.rows(); ++i) {
    std::string& privs = missing[r.text(i, 1)];
    privs += (privs.empty() ? "" : ", ") + r.text(i, 2);
  }
  std::string lacks, grants;
  // Walks the grant table again rather than the map, which sorts by name, so the message follows
  // the table's order.
  for (const RequiredGrant& g : kRequiredGrants) {
    auto it = missing.find(g.object);
    if (it == missing.end()) continue;
    std::string what = it->second + " on " + (g.sequence ? "sequence " : "table ") + g.object;
    lacks += (lacks.empty() ? "" : ", ") + what;
    grants += std::string(grants.empty() ? "" : "; ") + "GRANT " + it->second + " ON " +
              (g.sequence ? "SEQUENCE " : "") + g.object + " TO " + role;
  }
  why = "permission denied: role " + role + " lacks " + lacks + " (the shop's owner grants it: " + grants + ")";
  return status::accessDenied;
}

}  // namespace recman::detail

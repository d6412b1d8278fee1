// Checks before an action a slip could repeat or aim wrong: does the invoice
// belong to the order, was the document already adopted or booked. The
// module's operations do what they are told; a host asks these first, with
// what the order management holds, and refuses unless the user insists.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace q6host {

// What the guards need of an order-management entry (texts without
// trailing blanks).
struct EntryState {
  std::string docnr;
  std::string status;         // the document status
  std::string predecessor;    // the document it was made from; "" for none
  std::string customer;       // the address identifier
  bool partialInvoice = false;  // an invoice entered as a partial invoice
};

// Each check returns "" when the action fits the stored state, else one line
// saying what was found.

// Booking `invoice` as a partial invoice of `order`. `invoice` is its entry,
// if it has one; `invoiceCustomer` the customer of its document when it has
// no entry (nullopt when there is no document either: it is made from the
// order's, so it belongs to it).
std::string partialInvoiceAddRefusal(const EntryState& order, const std::string& invoiceNr,
                                     const std::optional<EntryState>& invoice,
                                     const std::optional<std::string>& invoiceCustomer);

// Taking back `invoiceNr` from order `orderNr`: only a partial invoice of
// that very order can be taken back.
std::string partialInvoiceRemoveRefusal(const std::string& orderNr, const std::string& invoiceNr,
                                        const std::optional<EntryState>& invoice);

// Adopting `source` (kind `sourceKind`) into `targetNr` (kind `targetKind`).
// `target` is the target's entry, if it has one; `madeFromSource` the
// entries of the target kind, other than the target, made from the source.
// A quotation becomes one order; an order may go into several delivery
// notes, production orders and invoices.
std::string adoptionRefusal(const std::string& sourceNr, const std::string& sourceKind, const std::string& targetNr,
                            const std::string& targetKind, const std::optional<EntryState>& target,
                            const std::vector<std::string>& madeFromSource);

}  // namespace q6host

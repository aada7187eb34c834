// The mail relay's order reader and what it does with an order before
// sending: the address checks and the console summary.
#include "fuzz_support.h"
#include "mail_address.h"
#include "mime_writer.h"
#include "order_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MailOrder order;
    QString error;
    if (!OrderReader::read(fuzz_support::bytes(data, size), &order, &error))
        return 0;
    if (order.masked_echo().size() > 8000)
        abort(); // the console summary must stay bounded
    MailAddress address;
    for (const QString &text : {order.from, order.to}) {
        if (MailAddress::parse(text, &address, &error)
            && (has_control_character(address.address) || has_control_character(address.display_name)))
            abort(); // nothing of the kind may reach a header or a command
    }
    const MimeWriter writer(MailContent{order.from, order.to, {}});
    writer.check_header_text(&error);
    return 0;
}

// The forms' exchanges with the game servers block until the reply comes, as the forms
// expect; meanwhile the windows keep painting, and no input reaches them.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "catalogue.h"

// Runs `work` on a thread of its own and returns its result once it is done.
template <class F> auto WhilePainting(F work) -> decltype(work()) {
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    return result.get();
}

// One request and one reply on the account server (login or registration): connect to the
// address of TcpParams, speak under the account server's key, disconnect.
struct TAccountReply {
    enum class TOutcome { NoConnection, NotSent, NoReply, Reply } outcome = TOutcome::NoConnection;
    uint8_t code = 0;
    std::string body;
};
TAccountReply AskAccountServer(TMessageId id, std::vector<TValue> fields);

// The status line's text: every letter upper-cased, the accented ones too.
QString StatusText(const QString& text);

// The forms' exchanges with the game servers run on a thread of their own; the form goes on
// when the result is handed back to the user-interface thread, and the windows keep
// answering meanwhile.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "catalogue.h"

class TAES_TCP;

// One exchange at a time for a form: `work` runs on a thread, `done` gets its result on the
// user-interface thread, unless the form has gone by then.
class TExchange {
  public:
    explicit TExchange(QObject* context) : context_(context) {}
    ~TExchange() {
        if (thread_.joinable()) thread_.join();
    }
    TExchange(const TExchange&) = delete;
    TExchange& operator=(const TExchange&) = delete;

    bool Busy() const { return busy_; }
    // False while the last one has not been handed back.
    template <class Work, class Done> bool Run(Work work, Done done) {
        if (busy_) return false;
        if (thread_.joinable()) thread_.join();
        busy_ = true;
        thread_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            QMetaObject::invokeMethod(
                context_,
                [this, done = std::move(done), result = std::move(result)]() mutable {
                    busy_ = false;
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
        return true;
    }

  private:
    QObject* context_;
    bool busy_ = false; // read and written on the user-interface thread only
    std::thread thread_;
};

// One request and one reply on the account server (login or registration) over `tcp`:
// connect to `host` and `port`, speak under the account server's key, disconnect.
// It blocks: it is the work of an exchange, which holds the connection it was given.
struct TAccountReply {
    enum class TOutcome { NoConnection, NotSent, NoReply, Reply } outcome = TOutcome::NoConnection;
    uint8_t code = 0;
    std::string body;
};
TAccountReply AskAccountServer(const std::shared_ptr<TAES_TCP>& tcp, const std::string& host, uint16_t port,
                               TMessageId id, std::vector<TValue> fields);

// The status line's text: every letter upper-cased, the accented ones too.
QString StatusText(const QString& text);

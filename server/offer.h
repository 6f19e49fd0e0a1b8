// The question package offered at login, published for each installation that logs in: the
// offered package with its questions keyed to that installation (server-only groups, which
// no other installation can open), as the one member "package.zqp" of a ZIP signed with the
// release key, in the folder a web server serves at the offer's location. The client names
// the file after its local key and hands the name to the updater, which fetches it.
#pragma once

#include "config.h"
#include "pool.h"

#include <asio/thread_pool.hpp>

#include <functional>
#include <memory>
#include <string>

// A local key as the client makes it: 32 upper-case hexadecimal digits.
bool IsClientLocalKey(const std::string& key);

// The installation's file: the reversed key, "_", the number and ".zqx", in lower case, since
// the updater lower-cases the name it is given before it asks for it.
std::string OfferFileName(const std::string& localKey, int64_t number);

class TPackageOffer {
  public:
    // Everything publishing needs, checked before serving: the offer with a lower-case
    // location, the offered package among the served ones, the signing key an Ed25519 PEM
    // readable by its owner only, the folder (made when missing) writable. Nothing, with the
    // reason in `error`, otherwise.
    static std::unique_ptr<TPackageOffer> Open(const TServerConfig& config, const TQuestionPool& pool,
                                               std::string* error);
    ~TPackageOffer();

    // Makes the installation's file and its signature unless they are there already, on the
    // offer's own thread, then calls `done` there: true when the file is ready to fetch. A
    // key the client cannot have gets no file. `peer` names the connection in the log.
    void Publish(const std::string& localKey, const std::string& peer, std::function<void(bool ready)> done);

  private:
    TPackageOffer(TPackageSource source, std::string folder, std::string signingKey);
    bool Prepare(const std::string& localKey, std::string* logLine);
    std::string PackageText(const std::string& localKey) const;

    const TPackageSource source_;
    const std::string folder_;
    const std::string signingKey_; // PEM
    // One build at a time, away from the threads that serve the connections.
    asio::thread_pool worker_{1};
};

// How a game server runs: its ports, its data folder, the room servers it lists, the
// package it offers and the keys of its conversations. The defaults run a server for
// friends on one machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TRoomServerConfig {
    std::string name;
    uint16_t port = 0;
};

struct TServerConfig {
    uint16_t accountPort = 7770;
    std::string publicHost = "localhost"; // the host name the server list gives players
    std::vector<TRoomServerConfig> rooms = {{"Sala Principal", 7771}};
    std::string dataFolder = "quibo-server-data";
    std::string packagesFolder; // empty: "packages" in the data folder
    int32_t offerNumber = 0;    // a question package offered at login; 0 = none
    std::string offerLocation;
    // Where the offered package is published for each installation that logs in (the folder
    // a web server serves at the offer's location), and the Ed25519 key (PEM) that signs it.
    // Empty: the offer is made as configured and published by other means.
    std::string offerFolder;
    std::string offerSigningKey;
    std::string accountKey; // the conversations' keys; the client's built-in values by default
    std::string roomKey;
    std::string questionKey;           // opens the questions of the served packages
    size_t connectionsPerAddress = 64; // open connections one address may hold
    size_t maxConnections = 4000;      // and the server as a whole (file descriptors allowing)
    size_t roomsPerAddress = 3;        // rooms open at once that players of one address opened
    int registrationsPerHour = 10;     // new accounts from one address
    int framesPerSecond = 20;          // what one connection may send, on average
    size_t queuedKiB = 1024;           // what may wait to be written to one connection
    uint64_t passwordWork = 16384;     // the cost of new accounts' password hashes (scrypt N)
    // Empty: the accounts in a SQLite file of the data folder, for this process alone; or a
    // PostgreSQL database (postgresql://...) that account and room servers on several hosts
    // share.
    std::string database;
    // What this process runs: the account server and the room servers ("all"), or one kind.
    // One kind alone needs a shared database.
    enum class TRole { All, Account, Room } role = TRole::All;
    std::string migrateTo; // --migrate-to: copy the data folder's accounts into this database
    bool checkOnly = false;
    bool helpOnly = false; // --help: the usage is all that is asked for
};

// The command line: [--config FILE] [--data DIR] [--port N] [--role all|account|room]
// [--name NAME] [--public-host HOST] [--database URL] [--migrate-to URL] [--check-config]
// [--help]. A
// config file of "Name = value" lines sets the rest; one that others may read is refused,
// since it may hold the keys. False with the reason when anything cannot be read. --help
// reads nothing more.
bool ReadServerConfig(const std::vector<std::string>& arguments, TServerConfig* config, std::string* error);

// What --help prints: the options and every setting of the config file, with the defaults.
std::string ServerUsage();

// Titles and texts more than one online screen shows (UTF-8, as the sources are).
#pragma once

// A status line with nothing to say yet.
inline constexpr char kIdleStatus[] = "AGUARDANDO...";
inline constexpr char kServerReplyTitle[] = "Resposta do Servidor";
inline constexpr char kConnectReplyTitle[] = "Resposta ao Conectar";
inline constexpr char kCommErrorTitle[] = "Erro na Comunicação";
// The connection is gone, or no reply came.
inline constexpr char kServerOffText[] =
    "Aparentemente o servidor está desligado ou não há conexão com a internet!";
// The room server's notice that it shuts down.
inline constexpr char kServerDownText[] = "O Servidor foi desligado. Tente novamente mais tarde!";

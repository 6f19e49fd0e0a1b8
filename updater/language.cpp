/*
 * Holds a fixed table of interface texts keyed by name, each in Portuguese and English, and picks
 * the column for a language number. SelectLanguage turns the language file into that number: 1 for
 * Portuguese, 2 and 3 for English. LangText looks a key up ignoring case and returns the column
 * for that number. RunningCopyText builds the message shown when another copy is already running.
 */
#include "language.h"

#include "files.h"
#include "text.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

// There is no third column: language 3 reuses the English text.
struct TRow {
    const char* key;
    const char* portuguese;
    const char* english; // also the third language's
};

// Searched linearly, so a repeated key would always resolve to its first row.
const TRow kRows[] = {
    {"CMP_CANCELDOWNLOAD", "CANCELAR DOWNLOAD", "STOP DOWNLOAD"},
    {"CMP_LINKCAPTION", kProductAddress, kProductAddress},
    {"CMP_LINKURL", kProductAddress, kProductAddress},
    {"CMP_ONLINE", "on-line", "on-line"},
    {"CMP_PROXYCHECKUSER", "AUTENTICAR USUÁRIO", "USER AUTHENTICATION"},
    {"CMP_PROXYENABLED", "Conexão via Proxy Ativada", "Proxy Enabled!"},
    {"CMP_PROXYHOST", "ENDEREÇO DO SERVIDOR", "PROXY SERVER ADDRESS"},
    {"CMP_PROXYPASSWORD", "SENHA", "PASSWORD"},
    {"CMP_PROXYPORT", "PORTA", "PORT"},
    {"MSG_ANALYZEINDEX", "analisando índice!", "analyzing the index!"},
    {"MSG_ANALYZEVERSION", "analisando instalação", "analyzing the instalation..."},
    {"MSG_CHECKPERMISSION", "verifique a permissão!", "check the permissions!"},
    {"MSG_CHECKVERSION", "Verificando versão...", "Checking version..."},
    {"MSG_CHOOSECONNECTION", "escolhendo a conexão mais rápida: ", "choosing the fastest connection: "},
    {"MSG_CONNECTIONERROR", "Erro na conexão...", "Connection Error..."},
    {"MSG_CONNECTSERVERS", "Contactando Servidores...", "Contacting Servers..."},
    {"MSG_CORRUPTFILE", "Arquivo Corrompido! Reinstale...", "Corrupt File Detected! Reinstall..."},
    {"MSG_DONE", "Concluído!", "Done!"},
    {"MSG_DOWNLOADCANCELED", "Download Cancelado...", "Download has been canceled..."},
    {"MSG_DOWNLOADDONE", "download concluído!", "download done!"},
    {"MSG_FILENOTFOUND", "arquivo não encontrado!", "file not found!"},
    {"MSG_FILESERVERNOTEXISTS", "o arquivo não existe no(s) Servidor(es)!",
     "the file doesn't exist on the servers!"},
    {"MSG_INDEXCORRUPT", "erro: índice corrompido!", "error: corrupt index!"},
    {"MSG_INDEXINVALID", "erro: indice inválido!", "error: invalid index!"},
    {"MSG_INDEXINVALIDFORMAT", "erro: índice em formato inválido!", "error: invalid index file format!"},
    {"MSG_INDEXNOTEXPORTED", "erro: índice não exportado!", "error: index not exported!"},
    {"MSG_INDEXNOTFOUND", "índice não encontrado!", "index not found!"},
    {"MSG_INSTALATIONERROR", "Erro de Instalação!", "Instalation Error!"},
    {"MSG_INVALIDFILE", "Arquivo Inválido...", "Invalid File..."},
    {"MSG_INVALIDUPDATE", "atualização inválida!", "invalid update!"},
    {"MSG_LOADING", "Carregando...", "Loading..."},
    {"MSG_LOCALERROR", "Erro Local:", "Local Error:"},
    {"MSG_NOSERVERAVAILABLE", "nenhum servidor dosponível!", "no server available!"},
    {"MSG_NOTFOUND", "não encontrada: ", "not found: "},
    {"MSG_NOURL", "não há endereço para download!", "host not found for download!"},
    {"MSG_PLEASECONNECT", "Favor conectar-se à internet!", "Please, connect to internet!"},
    {"MSG_PREPAREFORFUN", "prepare-se para a diversão!", "be prepared for fun!"},
    {"MSG_REQUESTUPDATES", "Solicitando Atualizações...", "Requesting Updatings..."},
    {"MSG_TOAUTOUPDATE", "...para realizar a atualização automática!",
     "...to accomplish the automatic updating!"},
    {"MSG_UPDATEDONE", "atualização concluída!", "update done!"},
    {"MSG_UPDATEERROR", "Erro na atualização...", "Error on Updating..."},
    {"MSG_UPDATEFAIL", "Falha na Atualização!", "Updating Failure!"},
    {"MSG_UPDATING", "atualizando...", "updating..."},
    {"MSG_INDEXROLLBACK", "erro: índice mais antigo que a versão já aceita!",
     "error: the index is older than the release already accepted!"},
    {"MSG_INDEXEXPIRED", "erro: índice vencido! tente mais tarde.",
     "error: the index has expired! try again later."},
    {"MSG_MIRRORDROPPED", "espelho com arquivo inválido: tentando o próximo...",
     "a mirror served an invalid file: trying the next one..."},
    {"MSG_STARTOFFLINE", "as atualizações não responderam: o jogo começa off-line!",
     "the updates could not be reached: the game starts offline!"},
    {"MSG_KEYSREFUSED", "erro: lista de chaves inválida!", "error: invalid key list!"},
    {"MSG_WRITEERROR", "disco cheio ou sem permissão!", "disk full or no permission!"},
    {"MSG_STARTASIS", "o jogo começa sem atualizar!", "the game starts without updating!"},
    {"MSG_STARTFAILED", "Não foi possível iniciar o programa: ", "The program could not be started: "},
    {"MSG_VERSIONNOTUPDATE", "esta versão não será atualizada!", "this version won't be updated!"},
    {"MSG_VIOLATEDFILES", "um ou mais arquivos foram alterados!", "some files has been modified!"},
    {"MSG_VIOLATEDINSTALATION", "Violação de Instalação!", "Invalid Instalation!"},
    {"MSG_WAIT", "Aguarde!", "Please Wait!"},
    {"MSG_WARNERROR", "Avise o erro:", "Inform the error:"},
    {"TXT_NEWS", "News!!!", "News!!!"},
    {"TXT_OF", " de ", " of "},
    {"TXT_RECEIVED", "recebidos ", "received "},
    {"TXT_VISIT", "Visite: ", "Take a Look: "},
};

// A code's position plus one is the language number SelectLanguage returns.
const char* const kCodes[] = {"pt-br", "en-us", "ge-de"};

} // namespace

int SelectLanguage(const std::string& langFile, bool writeDefault) {
    // The default is written only when asked and the file is missing. If that write fails, the
    // read below fails and the result is 0.
    if (writeDefault && !std::filesystem::exists(langFile)) WriteFileAtomically(langFile, "pt-br\r\n");
    std::string text;
    if (!ReadFileText(langFile, &text)) return 0;
    // Trimmed as a whole: a second line stays inside and matches nothing.
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    // For example, "  EN-US\r\n" becomes "en-us", giving 2. A file that is empty or all blanks
    // becomes "" and gives 0.
    text = first == std::string::npos ? "" : AsciiLower(text.substr(first, last - first + 1));
    for (int n = 0; n < 3; ++n)
        if (text == kCodes[n]) return n + 1;
    return 0;
}

std::string LangText(int languageIndex, const std::string& key) {
    const std::string wanted = AsciiLower(key);
    for (const TRow& row : kRows) {
        if (AsciiLower(row.key) != wanted) continue;
        // The third field repeats English so that language 3 has a field. The value kept is
        // whatever CutToken returned on its languageIndex-th call; for 0 or below the loop never
        // runs and the result is empty.
        std::string rest = std::string(row.portuguese) + "|" + row.english + "|" + row.english;
        std::string field;
        for (int n = 0; n < languageIndex; ++n)
            field = CutToken(rest, '|');
        return field;
    }
    // An unknown key comes back visibly marked, so it shows up on screen instead of an empty
    // string.
    return "LANG_ERROR: " + key;
}

std::string RunningCopyText(int languageIndex, const std::string& token, const char* englishOpening) {
    // At most the first seven characters are kept and upper-cased, e.g. "quibo_main" becomes
    // "QUIBO_M".
    const std::string t = TrimBlanks(AsciiUpper(token.substr(0, 7)));
    // Only language 1 gets Portuguese. Any other number, 0 included, gets the English text with
    // the caller's opening.
    if (languageIndex == 1)
        return "Já há uma versão do " + t +
               " rodando!\r\rSe esta é uma mensagem inesperada, é possível que\ro sistema tenha travado o "
               "software na memória...\rUma das soluções é reiniciar o seu computador.\r\rObrigado!";
    return englishOpening + t +
           " running!\r\rIf this is an unexpected message, it is possible the\rsystem has locked the "
           "software in "
           "the memory...\rOne of the solutions is to restart the computer.\r\rThank you!";
}

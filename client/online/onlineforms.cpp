/*
 * Defines one global pointer per online screen; each stays nullptr until a form is assigned to it.
 */
#include "onlineforms.h"

TFormLogin* FormLogin = nullptr;
TFormLobbyJoin* FormLobbyJoin = nullptr;
TFormCriarPartida* FormCriarPartida = nullptr;
TFormLobby* FormLobby = nullptr;
TFormNovaConta* FormNovaConta = nullptr;
TFormServersList* FormServersList = nullptr;
TFormSenha* FormSenha = nullptr;

// The online screens.
#pragma once

#include "form.h"
#include "lobby.h"
#include "login.h"
#include "roombrowser.h"
#include "serverlist.h"

// These name the single definitions in onlineforms.cpp, where each pointer starts as nullptr until
// a form is assigned to it.
extern TFormLogin* FormLogin;
extern TFormLobbyJoin* FormLobbyJoin;
extern TFormCriarPartida* FormCriarPartida;
extern TFormLobby* FormLobby;
extern TFormNovaConta* FormNovaConta;
extern TFormServersList* FormServersList;
extern TFormSenha* FormSenha;

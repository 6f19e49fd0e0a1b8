// The online screens.
#pragma once

#include "form.h"
#include "login.h"

class TFormLobbyJoin : public TClientForm {
  public:
    explicit TFormLobbyJoin(QWidget* parent) : TClientForm("FormLobbyJoin", parent) {}
};
class TFormCriarPartida : public TClientForm {
  public:
    explicit TFormCriarPartida(QWidget* parent) : TClientForm("FormCriarPartida", parent) {}
};
class TFormLobby : public TClientForm {
  public:
    explicit TFormLobby(QWidget* parent) : TClientForm("FormLobby", parent) {}
};
class TFormServersList : public TClientForm {
  public:
    explicit TFormServersList(QWidget* parent) : TClientForm("FormServersList", parent) {}
    int SelectedRow = -1;
};
class TFormSenha : public TClientForm {
  public:
    explicit TFormSenha(QWidget* parent) : TClientForm("FormSenha", parent, {400, 300}) {}
};

extern TFormLogin* FormLogin;
extern TFormLobbyJoin* FormLobbyJoin;
extern TFormCriarPartida* FormCriarPartida;
extern TFormLobby* FormLobby;
extern TFormNovaConta* FormNovaConta;
extern TFormServersList* FormServersList;
extern TFormSenha* FormSenha;

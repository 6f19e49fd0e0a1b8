// The online screens.
#pragma once

#include "form.h"
#include "layout.h"
#include "login.h"
#include "serverlist.h"

#include <QListWidget>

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
    explicit TFormLobby(QWidget* parent) : TClientForm("FormLobby", parent) {
        lbxServerPackages = new QListWidget(this);
        lbxServerPackages->setObjectName("lbxServerPackages");
        lbxServerPackages->setGeometry(layout::lobby::serverPacks);
    }
    QListWidget* lbxServerPackages;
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

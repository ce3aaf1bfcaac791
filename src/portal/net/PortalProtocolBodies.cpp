/*
 * Builds the JSON request bodies for entries, guests, members and shares from the records. Each
 * body is an ordered_json, so keys go out in the order they are set, and dumpBody then writes it
 * out as text. QString fields pass through utf8 before they are stored in the JSON.
 */
#include "portal/net/PortalProtocolBodies.h"

#include "portal/net/PortalJson.h"
#include "portal/net/PortalTime.h"

namespace qs {

namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

} // namespace

QString EntryBody(const QString& AName, const QString& AContentType, qint32 AFileID)
{
    ordered_json body = ordered_json::object();
    // An id of 0 leaves the key out, so the body carries an id only when a file ID is given.
    if (AFileID != 0)
        body["id"] = AFileID;
    body["friendlyName"] = utf8(AName);
    body["contentType"] = utf8(AContentType);
    body["size"] = 0;
    body["sharing"] = "MEMBERS";
    body["memberPermission"] = 8;
    return dumpBody(body);
}

QString GuestBody(const TRecGuest& AGuest)
{
    ordered_json body = ordered_json::object();
    body["name"] = utf8(AGuest.Name);
    body["email"] = utf8(AGuest.Email);
    // "***" stands for a password the service keeps: it is not sent.
    if (AGuest.PasswordEnabled && AGuest.Password.trimmed() != QLatin1String("***"))
        body["password"] = utf8(AGuest.Password);
    body["passwordEnabled"] = AGuest.PasswordEnabled ? 1 : 0;
    return dumpBody(body);
}

QString MemberBody(const TRecUser& AUser)
{
    ordered_json user = ordered_json::object();
    // ID 0 means a new member: all four fields are sent, with the user name derived from the
    // e-mail by MakeUserName.
    if (AUser.ID == 0) {
        user["username"] = utf8(MakeUserName(AUser.Email));
        user["email"] = utf8(AUser.Email);
        user["name"] = utf8(AUser.Name);
        user["password"] = utf8(AUser.Password);
    } else {
        // An update sends only what was filled in.
        if (!AUser.Email.trimmed().isEmpty())
            user["email"] = utf8(AUser.Email);
        if (!AUser.Name.trimmed().isEmpty())
            user["name"] = utf8(AUser.Name);
        if (!AUser.Password.trimmed().isEmpty())
            user["password"] = utf8(AUser.Password);
    }
    user["enable"] = true;
    ordered_json body = ordered_json::object();
    body["user"] = user;
    // Both numbers depend only on IsAdmin: 16 and 16 for an admin, 4 and 1 otherwise.
    body["groups"] = ordered_json{{"main", AUser.IsAdmin ? 16 : 4}};
    body["accountPermission"] = AUser.IsAdmin ? 16 : 1;
    return dumpBody(body);
}

QString ShareBody(const TRecShare& AShare)
{
    ordered_json body = ordered_json::object();
    body["email"] = utf8(AShare.Email);
    body["password"] = utf8(AShare.Password);
    if (AShare.DateExpire > 0)
        body["dateExpire"] = std::to_string(AShare.DateExpire);
    body["uploads"] = AShare.Uploads ? 1 : 0;
    body["suppressEmail"] = AShare.SendEmail ? 0 : 1;
    if (AShare.SendEmail) {
        QString msg = AShare.Msg;
        // Only CR LF pairs become spaces; a lone LF or CR stays in the message.
        msg.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        body["message"] = utf8(msg);
    }
    return dumpBody(body);
}

} // namespace qs

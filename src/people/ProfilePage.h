#pragma once
// Reads a user's public profile page: the fields between fixed markers, cleaned of the page's
// table and font tags, and the link fields as caption and address.
//
// The page comes from the network: any bytes give a value (a missing marker gives empty text),
// each field is one search from its start marker, and nothing read here is ever shown as HTML:
// the window puts the texts into plain-text widgets and opens only http, https and mailto.

#include <QByteArray>
#include <QList>

// Drops the page's cell, row, bold, italic, underline and font tags; "&amp;" becomes "&";
// trimmed of blanks, then of CR and LF, at both ends.
QByteArray CleanProfileHtml(QByteArray text);

// The cleaned text between the first start marker and the next end marker after it; empty when
// a marker is missing, or when a refusal marker is given and stands in the text. "&quot;" is '"'.
QByteArray ProfileField(const QByteArray& page, QByteArrayView start, QByteArrayView end, QByteArrayView refusal = {});

struct ProfileLink {
    QByteArray caption; // empty: the field shows nothing and cannot be clicked
    QByteArray address;
    bool operator==(const ProfileLink&) const = default;
};

// "<a href=ADDRESS>CAPTION": the address up to the next ">", the caption after the first ">".
ProfileLink ProfileLinkOf(const QByteArray& field);

struct ProfilePage {
    bool complete = false; // the page had the profile's fields ("Occupation:")
    QByteArray picture;    // the picture's address, or empty
    QByteArray lastUpdated, email, yahooId, realName, location, age, maritalStatus, gender, occupation;
    QByteArray hobbies, latestNews, quote;
    ProfileLink emailLink, homePage;
    QList<ProfileLink> coolLinks = QList<ProfileLink>(3); // always three, empty ones on a page without them
    bool operator==(const ProfilePage&) const = default;
};

ProfilePage ParseProfilePage(QByteArray page);

// The page is the wall in front of adult profiles.
bool IsAdultProfileWall(const QByteArray& page);

import QtQuick

// A text drawn exactly as given. A server's name, a reason, a tool name or a path may look like
// markup; drawn as plain text it shows its characters, and nothing it names is ever fetched.
// Every text of our views is one of these, or names its format itself.
Text {
    textFormat: Text.PlainText
}

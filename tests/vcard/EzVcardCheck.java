// SPDX-License-Identifier: GPL-3.0-or-later
// Reads .vcf files with ez-vcard, an independent parser, and prints as JSON, per file and
// per card, what it found: the parse warnings, the validation warnings against the card's
// own version, and every property as a name and a value made comparable across versions
// (a photo as its media type and the SHA-1 of its bytes, a preference as "pref" whether it
// was TYPE=PREF or PREF=1, a date as its ISO text). A file it cannot read gets an "error".
//   java -cp ez-vcard.jar:vinnie.jar:. EzVcardCheck FILE...
import ezvcard.Ezvcard;
import ezvcard.VCard;
import ezvcard.ValidationWarning;
import ezvcard.ValidationWarnings;
import ezvcard.io.ParseWarning;
import ezvcard.parameter.VCardParameter;
import ezvcard.property.*;

import java.io.File;
import java.security.MessageDigest;
import java.text.SimpleDateFormat;
import java.util.ArrayList;
import java.util.Collection;
import java.util.List;
import java.util.Map;
import java.util.TreeSet;

public class EzVcardCheck {
    public static void main(String[] args) throws Exception {
        StringBuilder out = new StringBuilder("{");
        boolean firstFile = true;
        for (String path : args) {
            if (!firstFile)
                out.append(",\n");
            firstFile = false;
            out.append(quote(path)).append(':');
            try {
                List<List<ParseWarning>> parseWarnings = new ArrayList<>();
                List<VCard> cards = Ezvcard.parse(new File(path)).warnings(parseWarnings).all();
                out.append("{\"cards\":[");
                for (int i = 0; i < cards.size(); ++i) {
                    if (i > 0)
                        out.append(',');
                    card(out, cards.get(i), i < parseWarnings.size() ? parseWarnings.get(i) : List.of());
                }
                out.append("]}");
            } catch (Exception e) {
                out.append("{\"error\":").append(quote(e.toString())).append('}');
            }
        }
        out.append("}\n");
        System.out.print(out);
    }

    static void card(StringBuilder out, VCard card, List<ParseWarning> parseWarnings) {
        out.append("{\"version\":").append(quote(card.getVersion().getVersion()));
        out.append(",\"parseWarnings\":[");
        boolean first = true;
        for (ParseWarning w : parseWarnings) {
            if (!first)
                out.append(',');
            first = false;
            out.append(quote(w.toString()));
        }
        out.append("],\"validation\":[");
        first = true;
        ValidationWarnings warnings = card.validate(card.getVersion());
        for (Map.Entry<VCardProperty, List<ValidationWarning>> entry : warnings) {
            String where = entry.getKey() == null ? "card" : entry.getKey().getClass().getSimpleName();
            for (ValidationWarning w : entry.getValue()) {
                if (!first)
                    out.append(',');
                first = false;
                out.append(quote(where + ": " + w.toString()));
            }
        }
        out.append("],\"props\":[");
        first = true;
        for (VCardProperty p : card.getProperties()) {
            for (String[] fact : facts(p)) {
                if (!first)
                    out.append(',');
                first = false;
                out.append('[').append(quote(fact[0])).append(',').append(quote(fact[1])).append(']');
            }
        }
        out.append("]}");
    }

    static String join(Collection<String> values, String separator) {
        List<String> list = new ArrayList<>();
        for (String v : values)
            list.add(v == null ? "" : v);
        return String.join(separator, list);
    }

    static String text(String value) {
        return value == null ? "" : value;
    }

    // The types of a parameter list, lower case and sorted, "pref" for either form.
    static String types(Collection<? extends VCardParameter> types, Integer pref, String... ignored) {
        TreeSet<String> set = new TreeSet<>();
        for (VCardParameter t : types)
            set.add(t.getValue().toLowerCase());
        for (String i : ignored)
            set.remove(i);
        if (pref != null)
            set.add("pref");
        return String.join(",", set);
    }

    static String date(DateOrTimeProperty p) {
        if (p.getDate() != null)
            return new SimpleDateFormat(p.hasTime() ? "yyyy-MM-dd'T'HH:mm:ss" : "yyyy-MM-dd").format(p.getDate());
        if (p.getPartialDate() != null)
            return p.getPartialDate().toISO8601(true);
        return "text:" + text(p.getText());
    }

    static String binary(BinaryProperty<?> p) throws Exception {
        if (p.getData() == null)
            return "url:" + text(p.getUrl());
        StringBuilder hex = new StringBuilder();
        for (byte b : MessageDigest.getInstance("SHA-1").digest(p.getData()))
            hex.append(String.format("%02x", b));
        String type = p.getContentType() == null ? "" : text(p.getContentType().getMediaType()).toLowerCase();
        return type + " sha1:" + hex;
    }

    static List<String[]> facts(VCardProperty p) {
        List<String[]> facts = new ArrayList<>();
        try {
            if (p instanceof StructuredName) {
                StructuredName n = (StructuredName) p;
                // A part's values joined by "|": "Richter,James" (two names) is not "Richter\, James".
                facts.add(new String[] {"N", text(n.getFamily()) + ";" + text(n.getGiven()) + ";"
                        + join(n.getAdditionalNames(), "|") + ";" + join(n.getPrefixes(), "|") + ";"
                        + join(n.getSuffixes(), "|")});
                if (!n.getSortAs().isEmpty())
                    facts.add(new String[] {"SORT", join(n.getSortAs(), ",")});
            } else if (p instanceof SortString) {
                facts.add(new String[] {"SORT", text(((SortString) p).getValue())});
            } else if (p instanceof Address) {
                Address a = (Address) p;
                facts.add(new String[] {"ADR", join(a.getPoBoxes(), ",") + ";" + join(a.getExtendedAddresses(), ",")
                        + ";" + join(a.getStreetAddresses(), ",") + ";" + join(a.getLocalities(), ",") + ";"
                        + join(a.getRegions(), ",") + ";" + join(a.getPostalCodes(), ",") + ";"
                        + join(a.getCountries(), ",")});
                facts.add(new String[] {"ADR-TYPE", types(a.getTypes(), a.getPref())});
                if (a.getLabel() != null)
                    facts.add(new String[] {"LABEL", a.getLabel()});
            } else if (p instanceof Label) {
                facts.add(new String[] {"LABEL", text(((Label) p).getValue())});
            } else if (p instanceof Telephone) {
                Telephone t = (Telephone) p;
                String number = t.getText() != null ? t.getText() : t.getUri() == null ? "" : t.getUri().toString();
                facts.add(new String[] {"TEL", number});
                facts.add(new String[] {"TEL-TYPE", types(t.getTypes(), t.getPref())});
            } else if (p instanceof Email) {
                Email e = (Email) p;
                facts.add(new String[] {"EMAIL", text(e.getValue())});
                facts.add(new String[] {"EMAIL-TYPE", types(e.getTypes(), e.getPref(), "internet")});
            } else if (p instanceof BinaryProperty) {
                facts.add(new String[] {p.getClass().getSimpleName().toUpperCase(), binary((BinaryProperty<?>) p)});
            } else if (p instanceof DateOrTimeProperty) {
                facts.add(new String[] {name(p), date((DateOrTimeProperty) p)});
            } else if (p instanceof Revision) {
                Revision r = (Revision) p;
                facts.add(new String[] {"REV", r.getValue() == null ? "" : Long.toString(r.getValue().getTime() / 1000)});
            } else if (p instanceof Geo) {
                Geo g = (Geo) p;
                facts.add(new String[] {"GEO", g.getLatitude() + "," + g.getLongitude()});
            } else if (p instanceof Timezone) {
                Timezone z = (Timezone) p;
                facts.add(new String[] {"TZ", z.getText() != null ? z.getText() : String.valueOf(z.getOffset())});
            } else if (p instanceof TextListProperty) {
                String name = p instanceof Organization ? "ORG" : p instanceof Categories ? "CATEGORIES" : "NICKNAME";
                facts.add(new String[] {name, join(((TextListProperty) p).getValues(), name.equals("ORG") ? ";" : ",")});
            } else if (p instanceof RawProperty) {
                facts.add(new String[] {((RawProperty) p).getPropertyName().toUpperCase(), text(((RawProperty) p).getValue())});
            } else if (p instanceof SimpleProperty) {
                Object value = ((SimpleProperty<?>) p).getValue();
                facts.add(new String[] {name(p), value == null ? "" : value.toString()});
            } else if (p instanceof Impp) {
                facts.add(new String[] {"IMPP", String.valueOf(((Impp) p).getUri())});
            } else if (p instanceof Related) {
                Related r = (Related) p;
                facts.add(new String[] {"RELATED", r.getUri() != null ? r.getUri() : text(r.getText())});
            } else if (p instanceof Gender) {
                facts.add(new String[] {"GENDER", text(((Gender) p).getGender()) + ";" + text(((Gender) p).getText())});
            } else if (p instanceof Agent) {
                facts.add(new String[] {"AGENT", ((Agent) p).getUrl() != null ? ((Agent) p).getUrl() : "card"});
            } else if (p instanceof PlaceProperty) {
                PlaceProperty place = (PlaceProperty) p;
                facts.add(new String[] {name(p), place.getText() != null ? place.getText() : text(place.getUri())});
            } else {
                facts.add(new String[] {name(p), p.toString()});
            }
        } catch (Exception e) {
            facts.add(new String[] {name(p), "unreadable: " + e});
        }
        return facts;
    }

    // The property's name as a vCard writes it: FormattedName is FN, and so on.
    static String name(VCardProperty p) {
        switch (p.getClass().getSimpleName()) {
        case "FormattedName": return "FN";
        case "Birthday": return "BDAY";
        case "Anniversary": return "ANNIVERSARY";
        case "Birthplace": return "BIRTHPLACE";
        case "Deathplace": return "DEATHPLACE";
        case "Deathdate": return "DEATHDATE";
        case "SourceDisplayText": return "NAME";
        case "Profile": return "PROFILE";
        case "OrgDirectory": return "ORG-DIRECTORY";
        case "Expertise": return "EXPERTISE";
        case "Hobby": return "HOBBY";
        case "Interest": return "INTEREST";
        case "Uid": return "UID";
        case "Url": return "URL";
        case "Note": return "NOTE";
        case "Title": return "TITLE";
        case "Role": return "ROLE";
        case "Source": return "SOURCE";
        case "ProductId": return "PRODID";
        case "Mailer": return "MAILER";
        case "Classification": return "CLASS";
        case "Kind": return "KIND";
        case "Language": return "LANG";
        case "FreeBusyUrl": return "FBURL";
        case "CalendarUri": return "CALURI";
        case "CalendarRequestUri": return "CALADRURI";
        default: return p.getClass().getSimpleName().toUpperCase();
        }
    }

    static String quote(String s) {
        StringBuilder b = new StringBuilder("\"");
        for (char c : s.toCharArray()) {
            if (c == '"' || c == '\\')
                b.append('\\').append(c);
            else if (c < 0x20)
                b.append(String.format("\\u%04x", (int) c));
            else
                b.append(c);
        }
        return b.append('"').toString();
    }
}

#!/usr/bin/env python3
"""Writes src/chat/emoji_set_data.inc, the app's emoji table, from the Unicode
emoji test file (Debian package unicode-data: /usr/share/unicode/emoji/emoji-test.txt).

The table has seven categories with fixed sizes; the selection below keeps the
Unicode order inside each category, takes emoji up to version 13.0 plus a few
of 14.0, and lists the rows that stand in more than one category."""
import re
import sys
from collections import OrderedDict

SOURCE = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/unicode/emoji/emoji-test.txt'
OUT = sys.argv[2] if len(sys.argv) > 2 else 'src/chat/emoji_set_data.inc'
TONES = {'1F3FB', '1F3FC', '1F3FD', '1F3FE', '1F3FF'}

entries = OrderedDict()   # name -> (codepoints, group, subgroup, version)
toned_bases = set()
group = sub = None
for line in open(SOURCE, encoding='utf8'):
    if line.startswith('# group:'):
        group = line.split(':', 1)[1].strip()
        continue
    if line.startswith('# subgroup:'):
        sub = line.split(':', 1)[1].strip()
        continue
    m = re.match(r'^([0-9A-F ]+);\s*fully-qualified\s*#\s*\S+\s+E(\d+\.\d+)\s+(.*)$', line)
    if not m:
        continue
    cps = m.group(1).split()
    name = m.group(3).strip()
    if any(c in TONES for c in cps):
        base = tuple(c for c in cps if c not in TONES)
        toned_bases.add(base)
        toned_bases.add(tuple(c for c in base if c != 'FE0F'))
        continue
    entries[name] = (cps, group, sub, float(m.group(2)))

E14_ALLOWED = {
    'melting face', 'face with open eyes and hand over mouth', 'face with peeking eye', 'saluting face',
    'dotted line face', 'face with diagonal mouth', 'face holding back tears', 'heart hands', 'biting lip',
    'playground slide', 'hamsa', 'x-ray', 'coral', 'lotus', 'empty nest', 'nest with eggs', 'beans',
    'pouring liquid', 'jar', 'wheel', 'ring buoy', 'low battery', 'bubbles', 'mirror ball',
    'identification card', 'heavy equals sign', 'troll', 'rightwards hand', 'leftwards hand', 'palm down hand',
    'palm up hand', 'hand with index finger and thumb crossed', 'index pointing at the viewer',
}
EXCLUDED = {'yawning face', 'smiling face with tear'}

OLD_NAMES = {'heart exclamation': 'heavy heart exclamation'}
DIGITS = ['Zero', 'One', 'Two', 'Three', 'Four', 'Five', 'Six', 'Seven', 'Eight', 'Nine']
SMALL = {'of', 'on', 'in', 'and', 'the', 'a', 'an', 'for', 'at', 'to', 'by', 'from', 'or'}


def title(name):
    name = OLD_NAMES.get(name, name)
    m = re.match(r'^keycap: (.)$', name)
    if m:
        ch = m.group(1)
        if ch.isdigit():
            return 'Keycap Digit ' + DIGITS[int(ch)]
        return {'#': 'Keycap Number Sign', '*': 'Keycap Asterisk'}[ch]
    if name == 'keycap: 10':
        return 'Keycap 10'
    words = re.split(r'(\s+)', name)
    out = []
    for i, word in enumerate(words):
        if word.isspace() or not word:
            out.append(word)
            continue
        if i > 0 and word in SMALL:
            out.append(word)
            continue
        word = '-'.join(p[:1].upper() + p[1:] for p in word.split('-'))
        out.append(word.replace('O\u2019clock', 'O\u2019Clock'))
    return ''.join(out)


def allowed(name):
    cps, _, _, version = entries[name]
    if name in EXCLUDED:
        return False
    return version <= 13.0 or name in E14_ALLOWED


def sub_names(*subs, group_name=None):
    return [n for n, (c, g, s, v) in entries.items() if s in subs and (group_name is None or g == group_name)
            and allowed(n)]


def has_tone(name):
    cps = tuple(entries[name][0])
    return cps in toned_bases or tuple(c for c in cps if c != 'FE0F') in toned_bases


def take(names, count, label):
    if len(names) < count:
        sys.exit('%s: %d rows, %d needed' % (label, len(names), count))
    return names[:count]


def unique(seq):
    seen = set()
    out = []
    for n in seq:
        if n not in seen:
            seen.add(n)
            out.append(n)
    return out


def move(names, name, index):
    names.remove(name)
    names.insert(index, name)


# --- smileys: faces, then hands and persons (skin tones), then the rest of the people and clothing.
faces = sub_names('face-smiling', 'face-affection', 'face-tongue', 'face-hand', 'face-neutral-skeptical',
                  'face-sleepy', 'face-unwell', 'face-hat', 'face-glasses', 'face-concerned', 'face-negative',
                  'face-costume', 'cat-face')
# Newer faces among their neighbours.
for _ in range(3):
    for name, index in (('saluting face', 31), ('melting face', 33), ('face holding back tears', 49)):
        move(faces, name, index)
assert [faces.index(n) for n in ('saluting face', 'melting face', 'face holding back tears')] == [31, 33, 49]
assert len(faces) == 118, len(faces)

hands = sub_names('hand-fingers-open', 'hand-fingers-partial', 'hand-single-finger', 'hand-fingers-closed',
                  'hands', 'hand-prop')
hands.remove('heart hands')
hands.insert(0, 'heart hands')
body = [n for n in sub_names('body-parts') if n not in ('mechanical arm', 'mechanical leg', 'anatomical heart',
                                                         'lungs')]
body.insert(body.index('mouth'), 'kiss mark') if 'kiss mark' not in body else None
NO_TONE_PEOPLE = {'brain', 'bone', 'eyes', 'eye', 'kiss mark', 'mouth', 'biting lip', 'tooth', 'tongue',
                  'man genie', 'woman genie', 'man zombie', 'woman zombie', 'men with bunny ears',
                  'women with bunny ears'}
persons = [n for n in sub_names('person', 'person-gesture', 'person-role', 'person-fantasy')
           if (has_tone(n) and not n.startswith('person ') and n not in ('person', 'older person')
               and not n.startswith('mx ') and n != 'mx claus') or n in NO_TONE_PEOPLE]
holding = ['men with bunny ears', 'women with bunny ears', 'people holding hands', 'women holding hands',
           'woman and man holding hands', 'men holding hands']
toned_part = unique(hands + body + persons + holding)
# Entries 119 to 302: 184 rows, of which 15 without skin tones.
need = 184
extra = len(toned_part) - need
if extra > 0:
    # Drop the newest gendered roles first, keeping the named rows.
    drop = [n for n in reversed(toned_part) if n not in NO_TONE_PEOPLE and n not in holding
            and n != 'heart hands' and entries[n][3] >= 12.0][:extra]
    if len(drop) < extra:
        drop += [n for n in reversed(toned_part) if n not in NO_TONE_PEOPLE and n not in holding
                 and n not in drop and n != 'heart hands' and entries[n][2] == 'person-role'][:extra - len(drop)]
    toned_part = [n for n in toned_part if n not in drop]
assert len(toned_part) == need, len(toned_part)

rest_people = [n for n in sub_names('person-symbol', 'family') if n not in holding and not has_tone(n)]
clothing = sub_names('clothing')
tail = ['luggage', 'umbrella', 'thread', 'yarn', 'briefcase']
smileys_rest = unique(rest_people + clothing + tail)
need_rest = 378 - 118 - need
if len(smileys_rest) > need_rest:
    cut = len(smileys_rest) - need_rest
    removable = [n for n in rest_people if n not in tail][-cut:]
    smileys_rest = [n for n in smileys_rest if n not in removable]
assert len(smileys_rest) == need_rest, (len(smileys_rest), need_rest)
smileys = faces + toned_part + smileys_rest
TONED_SMILEYS = set(toned_part) - NO_TONE_PEOPLE

# --- animals and nature, with the sky.
animals = sub_names('animal-mammal', 'animal-bird', 'animal-amphibian', 'animal-reptile', 'animal-marine',
                    'animal-bug', 'plant-flower', 'plant-other')
animals = sub_names('monkey-face') + animals
sky = ['sun with face', 'full moon face', 'new moon face', 'first quarter moon face', 'last quarter moon face',
       'new moon', 'waxing crescent moon', 'first quarter moon', 'waxing gibbous moon', 'full moon',
       'waning gibbous moon', 'last quarter moon', 'waning crescent moon', 'crescent moon', 'globe showing Americas',
       'globe showing Europe-Africa', 'globe showing Asia-Australia', 'dizzy', 'star', 'glowing star', 'sparkles',
       'high voltage', 'comet', 'fire', 'collision', 'sun', 'sun behind small cloud', 'sun behind cloud',
       'sun behind large cloud', 'sun behind rain cloud', 'rainbow', 'cloud', 'cloud with rain',
       'cloud with lightning and rain', 'cloud with lightning', 'cloud with snow', 'snowflake', 'snowman',
       'snowman without snow', 'wind face', 'dashing away', 'tornado', 'fog', 'water wave', 'droplet',
       'sweat droplets', 'umbrella with rain drops', 'umbrella', 'shooting star', 'mushroom', 'chestnut',
       'christmas tree', 'tanabata tree', 'pine decoration']
animals = unique(animals + [n for n in sky if n in entries])
need = 187
if len(animals) > need:
    cut = len(animals) - need
    removable = [n for n in animals if entries[n][3] >= 12.0 and n not in sky][-cut:]
    animals = [n for n in animals if n not in removable]
assert len(animals) == need, len(animals)
assert animals[-1] == 'pine decoration'
move(animals, 'dog face', 0)
move(animals, 'cat face', 1)

# --- food.
food = sub_names('food-fruit', 'food-vegetable', 'food-prepared', 'food-asian', 'food-marine', 'food-sweet',
                 'drink', 'dishware', group_name='Food & Drink')
food = [n for n in food if n not in ('kitchen knife', 'amphora', 'jar')]
if 'mushroom' not in food:
    food.insert(food.index('chestnut'), 'mushroom')
food.remove('spoon')
food.append('spoon')
need = 109
if len(food) > need:
    cut = len(food) - need
    removable = [n for n in food if entries[n][3] >= 11.0 and n not in ('mushroom', 'chestnut', 'spoon')][-cut:]
    if len(removable) < cut:
        removable += [n for n in reversed(food) if n not in removable and n not in ('mushroom', 'chestnut', 'spoon',
                      'grapes', 'melon')][:cut - len(removable)]
    food = [n for n in food if n not in removable]
assert len(food) == need, len(food)

# --- travel and places.
travel = ['map of Japan'] + sub_names('place-geographic', 'place-building', 'place-religious', 'place-other',
                                      'transport-ground', 'transport-water', 'transport-air', 'hotel')
travel = [n for n in travel if n not in ('luggage', 'barber pole')]
travel += ['umbrella on ground', 'shooting star', 'left luggage']
travel = unique(travel)
need = 122
if len(travel) > need:
    cut = len(travel) - need
    keep = {'map of Japan', 'snow-capped mountain', 'umbrella on ground', 'shooting star', 'left luggage'}
    removable = [n for n in travel if entries[n][3] >= 11.0 and n not in keep][-cut:]
    if len(removable) < cut:
        removable += [n for n in reversed(travel) if n not in removable and n not in keep
                      and entries[n][2] in ('transport-ground', 'place-other')][:cut - len(removable)]
    travel = [n for n in travel if n not in removable]
assert len(travel) == need, len(travel)
assert travel[1] == 'snow-capped mountain', travel[:3]

# --- activities: persons doing a sport first.
sport_people = ['man climbing', 'woman climbing', 'horse racing', 'man golfing', 'woman golfing', 'man surfing',
                'woman surfing', 'man rowing boat', 'woman rowing boat', 'man swimming', 'woman swimming',
                'man bouncing ball', 'woman bouncing ball', 'man lifting weights', 'woman lifting weights',
                'man biking', 'woman biking', 'man mountain biking', 'woman mountain biking',
                'man cartwheeling', 'woman cartwheeling', 'men wrestling', 'women wrestling', 'man playing water polo',
                'woman playing water polo', 'man playing handball', 'woman playing handball', 'man juggling',
                'woman juggling', 'man in lotus position', 'woman in lotus position']
assert all(n in entries for n in sport_people), [n for n in sport_people if n not in entries]
acts = sub_names('event', 'award-medal', 'sport', 'game', 'arts & crafts')
acts = [n for n in acts if n not in ('christmas tree', 'tanabata tree', 'pine decoration', 'sparkles')]
acts += ['playground slide', 'clapper board']
acts = unique(acts)
need = 97 - len(sport_people)
if len(acts) > need:
    cut = len(acts) - need
    keep = {'thread', 'yarn', 'playground slide', 'clapper board'}
    removable = [n for n in acts if entries[n][3] >= 11.0 and n not in keep][-cut:]
    if len(removable) < cut:
        removable += [n for n in reversed(acts) if n not in removable and n not in keep][:cut - len(removable)]
    acts = [n for n in acts if n not in removable]
activities = sport_people + acts
assert len(activities) == 97, len(activities)
TONED_ACTIVITIES = set(sport_people)

# --- objects.
objects = ['love letter', 'hole'] + sub_names('sound', 'music', 'musical-instrument', 'phone', 'computer',
                                             'light & video', 'book-paper', 'money', 'mail', 'writing', 'office',
                                             'lock', 'tool', 'science', 'medical', 'household', 'other-object')
objects = [n for n in objects if n not in ('clapper board', 'briefcase')]
objects += ['luggage', 'umbrella on ground', 'thread', 'yarn', 'barber pole', 'postal horn', 'hamsa',
            'x-ray', 'potable water']
objects = unique([n for n in objects if n != 'potable water']) + ['potable water']
need = 202
if len(objects) > need:
    cut = len(objects) - need
    keep = {'love letter', 'hole', 'luggage', 'umbrella on ground', 'thread', 'yarn', 'barber pole', 'postal horn',
            'hamsa', 'x-ray', 'potable water'}
    removable = [n for n in objects if entries[n][3] >= 11.0 and n not in keep][-cut:]
    if len(removable) < cut:
        removable += [n for n in reversed(objects) if n not in removable and n not in keep][:cut - len(removable)]
    objects = [n for n in objects if n not in removable]
assert len(objects) == need, len(objects)

# --- symbols: hearts first.
hearts = [n for n in sub_names('heart') if n not in ('love letter',)]
emotion = [n for n in sub_names('emotion') if n not in ('hole', 'kiss mark', 'collision', 'dashing away', 'dizzy',
                                                          'sweat droplets')]
clocks = [n for n in sub_names('time') if 'o\u2019clock' in n or 'thirty' in n]
symbols = hearts + emotion + ['white flower', 'barber pole', 'postal horn', 'potable water'] + clocks
symbols += [n for n in sub_names('transport-sign', 'warning', 'arrow', 'religion', 'zodiac', 'av-symbol', 'gender',
                                 'math', 'punctuation', 'currency', 'other-symbol', 'keycap', 'alphanum',
                                 'geometric') if n not in ('left luggage', 'potable water')]
symbols = unique(symbols)
symbols.remove('black square button')
symbols.append('black square button')
need = 261
if len(symbols) > need:
    cut = len(symbols) - need
    keep = {'heart with arrow', 'heart with ribbon', 'white flower', 'barber pole', 'postal horn', 'potable water',
            'black square button'} | set(clocks)
    removable = [n for n in symbols if entries[n][3] >= 11.0 and n not in keep][-cut:]
    if len(removable) < cut:
        removable += [n for n in reversed(symbols) if n not in removable and n not in keep
                      and entries[n][2] in ('alphanum', 'av-symbol', 'other-symbol')][:cut - len(removable)]
    symbols = [n for n in symbols if n not in removable]
elif len(symbols) < need:
    sys.exit('symbols: %d' % len(symbols))
assert len(symbols) == need, len(symbols)
assert symbols[0] == 'heart with arrow', symbols[:3]

categories = [('SMILEYS', smileys, TONED_SMILEYS), ('ANIMALS', animals, set()), ('FOODS', food, set()),
              ('TRAVEL', travel, set()), ('ACTIVITIES', activities, TONED_ACTIVITIES), ('OBJECTS', objects, set()),
              ('SYMBOLS', symbols, set())]


def cpp_string(cps):
    return 'u"' + ''.join('\\U%08X' % int(c, 16) if int(c, 16) > 0xFFFF else '\\u%04X' % int(c, 16)
                          for c in cps) + '"'


def cpp_name(name):
    out = []
    for ch in title(name):
        if ord(ch) < 128 and ch not in '"\\':
            out.append(ch)
        else:
            out.append('\\u%04X' % ord(ch))
    return 'u"' + ''.join(out) + '"'


total = 0
with open(OUT, 'w', encoding='utf8') as f:
    f.write('// Generated by tools/emoji_set/generate_emoji_set.py: do not edit by hand.\n')
    for category, names, toned in categories:
        f.write('// %s: %d\n' % (category, len(names)))
        f.write('static const EmojiRow k%s[] = {\n' % category.capitalize())
        for n in names:
            f.write('    {%s, %s, %s},\n' % (cpp_string(entries[n][0]), cpp_name(n), 'true' if n in toned else 'false'))
            total += 1
        f.write('};\n')
print('rows', total, 'distinct', len({n for _, names, _ in categories for n in names}),
      'toned', len(TONED_SMILEYS), len(TONED_ACTIVITIES))
apos = [title(n) for _, names, _ in categories for n in unique(names) if '\u2019' in title(n)]
print('apostrophes', len(set(apos)), sorted(set(apos)))
from collections import Counter
count = Counter(n for _, names, _ in categories for n in names)
print('duplicates', sorted((n, c) for n, c in count.items() if c > 1))

export default function ChatPage() {
  return <main>Nakhlora AI</main>;
}
